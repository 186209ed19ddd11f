/*
 * Carries the merchant's receipt header between its backend row, the editor and the device's
 * preferences. `load` fills the texts and images from the row, `pickReportImage` replaces one
 * image in memory only, and `savePrintSettings` writes the row, reads it back and copies what it
 * read to the preferences. The state can be destroyed while a request or the picker is pending, so
 * each coroutine holds a ResumeGuard and asks it before touching a member again. `changed` tells
 * listeners to read the getters anew, while `notice` carries a message for the user.
 */
#include "settings/print/ReceiptInfoState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/Identity.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/Files.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace velto::settings {

namespace {

const QString table = QStringLiteral("print_settings");
const QString tooLarge =
    QStringLiteral("⚠️ الصورة كبيرة جدًا، الحد الأقصى 2MB");
const QString unreadable = QStringLiteral("فشل قراءة الصورة");

// The row's columns the editor shows, in the order their device copies are written.
const QStringList& copiedColumns()
{
    // The same names select the row's columns and key the preferences, so a column added here is
    // both read and copied to the device.
    static const QStringList columns{prefkey::storeName,           prefkey::storePhone1,
                                     prefkey::storePhone2,         prefkey::storeNotes,
                                     prefkey::handheldReceiptLogo, prefkey::desktopReceiptLogo};
    return columns;
}

const QList<ReportImageSlot>& bothSlots()
{
    static const QList<ReportImageSlot> both{ReportImageSlot::Receipt, ReportImageSlot::Document};
    return both;
}

// The handheld column belongs to the receipt slot and the desktop column to the document slot.
// `load` and `savePrintSettings` spell out the same pairing when they read, so all three must
// change together.
QString columnOf(ReportImageSlot slot)
{
    return slot == ReportImageSlot::Receipt ? prefkey::handheldReceiptLogo : prefkey::desktopReceiptLogo;
}

} // namespace

Result<QByteArray> prepareReportImage(const QByteArray& fileBytes)
{
    // Checked before decoding, so an oversized file costs no decoding work. The limit counts the
    // file's bytes, not its pixels: 2097152 bytes pass and 2097153 are refused.
    if (fileBytes.size() > kReportImageMaxBytes)
        return Error::of(errc::CheckViolation, tooLarge);
    QImage picture;
    if (!picture.loadFromData(fileBytes) || picture.isNull())
        return Error::of(errc::InvalidText, unreadable);
    // Stretched, not fitted: every receipt and document lays out the same 1513 by 648 box.
    const QImage sized = picture.scaled(kReportImageSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's PNG writer takes the zlib level from the quality: (100 - 35) × 9 / 91 gives level 6.
    writer.setQuality(35);
    if (!writer.write(sized))
        return Error::of(errc::Internal, unreadable, writer.errorString());
    return png;
}

QString writeReportImageFile(Files* files, const QByteArray& bytes, const QString& name, qint64 millis)
{
    // An empty path is no failure for the callers: `ReportImage::isSet` looks at the base64 text,
    // so an image without a display file is still shown and saved.
    if (!files)
        return {};
    // With the name "report" and 1700000000000 milliseconds the file is called
    // report_1700000000000.png. The time keeps a later image from taking the path of an earlier
    // one.
    const QString path = files->temporaryDirectory() + QLatin1Char('/') + name + QLatin1Char('_') +
                         QString::number(millis) + QStringLiteral(".png");
    if (const Status written = files->writeAll(path, bytes); !written) {
        diag::log(QStringLiteral("⚠️ تعذر كتابة ملف صورة التقرير: ") +
                  written.error().toString());
        return {};
    }
    return path;
}

ReceiptInfoState::ReceiptInfoState(AppContext& context, QObject* parent) : QObject(parent), m_context(context)
{}

const ReportImage& ReceiptInfoState::image(ReportImageSlot slot) const
{
    return slot == ReportImageSlot::Receipt ? m_receiptImage : m_documentImage;
}

// Rebuilds an image from its column. The text is kept just as it was read, without resizing or
// encoding again, so a save with no new pick sends back the same base64.
ReportImage ReceiptInfoState::storedImage(const RowMap& row, const QString& column,
                                          const QString& fileName) const
{
    const QString text = row.text(column);
    if (text.isEmpty())
        return {};
    // With this option malformed text makes the decoding fail; by default Qt would skip the bad
    // characters and return damaged bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A stored value that is no picture leaves the card empty; the save then leaves it as stored.
    if (!decoded || QImage::fromData(*decoded).isNull())
        return {};
    ReportImage image;
    image.base64 = text;
    image.png = *decoded;
    image.file = writeReportImageFile(m_context.files, *decoded, fileName, m_context.clock.nowMs());
    return image;
}

QCoro::Task<ReceiptInfoState::Opening> ReceiptInfoState::load()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return Opening::NoMerchant;
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(table);
    request.select(copiedColumns().join(QLatin1Char(','))).eq(QStringLiteral("user_id"), *userId);
    // Success has two forms here, a row or no row, which is why the result wraps an optional.
    Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (guard.gone())
        co_return Opening::Failed;
    if (!row.ok()) {
        diag::log(QStringLiteral("❌ فشل قراءة بيانات الوصل: ") + row.error().toString());
        co_return Opening::Failed;
    }
    // Without a row the members stay as they were, empty in a new state, and the opening still
    // counts as Ready, so the editor comes up blank.
    if (*row) {
        const RowMap& settings = **row;
        m_storeName = settings.text(prefkey::storeName);
        m_phone1 = settings.text(prefkey::storePhone1);
        m_phone2 = settings.text(prefkey::storePhone2);
        m_notes = settings.text(prefkey::storeNotes);
        m_receiptImage =
            storedImage(settings, prefkey::handheldReceiptLogo, QStringLiteral("report_image_mobile"));
        m_documentImage =
            storedImage(settings, prefkey::desktopReceiptLogo, QStringLiteral("report_image_desktop"));
    }
    Q_EMIT changed();
    co_return Opening::Ready;
}

QCoro::Task<bool> ReceiptInfoState::pickReportImage(ReportImageSlot slot)
{
    ImagePicker* picker = m_context.imagePicker;
    if (!picker) {
        Q_EMIT notice(Notice::failure(unreadable));
        co_return false;
    }
    const ResumeGuard guard(this);
    // No options: the file's own bytes, so the size limit applies to the file as picked.
    Result<std::optional<PickedImage>> picked = co_await picker->pickFromGallery();
    if (guard.gone())
        co_return false;
    if (!picked.ok()) {
        diag::log(QStringLiteral("❌ فشل اختيار الصورة: ") + picked.error().toString());
        Q_EMIT notice(Notice::failure(unreadable));
        co_return false;
    }
    // A cancelled pick arrives as a success that holds no picture, so it ends without a notice.
    if (!*picked)
        co_return false;
    // The picture is prepared before any member changes, so a refused one leaves the slot's former
    // image in place.
    Result<QByteArray> png = prepareReportImage((*picked)->bytes);
    if (!png.ok()) {
        Q_EMIT notice(Notice::failure(errorDescription(png.error())));
        co_return false;
    }
    ReportImage image;
    // All three forms come from the same PNG, so the card, the row and the display file agree.
    image.png = *png;
    image.base64 = QString::fromLatin1(png->toBase64());
    image.file =
        writeReportImageFile(m_context.files, *png, QStringLiteral("report"), m_context.clock.nowMs());
    (slot == ReportImageSlot::Receipt ? m_receiptImage : m_documentImage) = image;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> ReceiptInfoState::savePrintSettings(QString storeName, QString phone1, QString phone2,
                                                      QString notes)
{
    // Turns away a second save while the first is waiting for the backend; it returns false
    // without a notice.
    if (m_saving)
        co_return false;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return false;

    RowMap row;
    row.insert(prefkey::storeName, storeName.trimmed());
    row.insert(prefkey::storePhone1, phone1.trimmed());
    row.insert(prefkey::storePhone2, phone2.trimmed());
    row.insert(prefkey::storeNotes, notes.trimmed());
    // The upsert below is given this column's name, so the row must carry the merchant's id.
    row.insert(QStringLiteral("user_id"), *userId);
    // An image neither loaded nor picked is left out, so the stored one stays.
    for (ReportImageSlot slot : bothSlots())
        if (image(slot).isSet())
            row.insert(columnOf(slot), image(slot).base64);

    const ResumeGuard guard(this);
    // Taken before the first wait, because the code up to the guard's check may run after this
    // object is gone. In that stretch use `context` and locals, never `m_context` or another
    // member.
    AppContext& context = m_context;
    m_saving = true;
    // Listeners that read `isSaving` now see true; the flag is cleared below before the next
    // `changed`.
    Q_EMIT changed();
    QueryBuilder upsert = context.backend.from(table);
    upsert.upsert(row, QStringLiteral("user_id")).select(QStringLiteral("id"));
    Result<RowList> saved = co_await upsert.execute();
    std::optional<Error> failure;
    if (!saved.ok())
        failure = saved.error();
    // Starts as a success without a row, and is replaced only when the upsert went through.
    Result<std::optional<RowMap>> stored = std::optional<RowMap>();
    if (!failure) {
        QueryBuilder reread = context.backend.from(table);
        reread.select(copiedColumns().join(QLatin1Char(','))).eq(QStringLiteral("user_id"), *userId);
        stored = co_await reread.maybeSingle();
        if (!stored.ok())
            failure = stored.error();
    }
    // This stands before the guard's check, so the device copies are written even when the
    // editor's state has gone meanwhile. If a copy fails, the first error is kept and the
    // remaining keys are still tried.
    if (!failure && *stored) {
        // The receipts take the header from these copies, so they hold exactly the saved row.
        for (const QString& key : copiedColumns())
            if (const Status kept = context.prefs.setText(key, (*stored)->text(key)); !kept && !failure)
                failure = kept.error();
    }
    // The result is built from a local alone; no member is touched and no signal sent once the
    // object is gone.
    if (guard.gone())
        co_return !failure;
    m_saving = false;
    if (failure) {
        diag::log(QStringLiteral("❌ فشل حفظ إعدادات الطباعة: ") + failure->toString());
        Q_EMIT changed();
        Q_EMIT notice(Notice::failure(QStringLiteral("فشل حفظ الإعدادات")));
        co_return false;
    }
    // The fields take the values read back, so they show the trimmed texts as the row now holds
    // them.
    if (*stored) {
        m_storeName = (*stored)->text(prefkey::storeName);
        m_phone1 = (*stored)->text(prefkey::storePhone1);
        m_phone2 = (*stored)->text(prefkey::storePhone2);
        m_notes = (*stored)->text(prefkey::storeNotes);
        const ReportImage receipt =
            storedImage(**stored, prefkey::handheldReceiptLogo, QStringLiteral("report_image_mobile_latest"));
        const ReportImage document =
            storedImage(**stored, prefkey::desktopReceiptLogo, QStringLiteral("report_image_desktop_latest"));
        // A column that is empty or does not decode gives an unset image, and then the picture
        // already held stays on the card.
        if (receipt.isSet())
            m_receiptImage = receipt;
        if (document.isSet())
            m_documentImage = document;
    }
    Q_EMIT changed();
    Q_EMIT notice(Notice::success(QStringLiteral("تم حفظ إعدادات الطباعة")));
    co_return true;
}

} // namespace velto::settings
