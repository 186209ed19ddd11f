/*
 * Renders the receipt shown in a widget to a PNG file and hands it to the system share sheet or to
 * the customer's WhatsApp number. Failures travel upwards as Result or Status values, and the two
 * functions that return a Notice turn them into a fixed text for the merchant while the technical
 * reason goes to the log. The WhatsApp path finds the phone first, then captures, then chooses
 * between sending the file and opening a chat link. The services reached through AppContext are
 * pointers that may be null, so they are checked before use.
 */
#include "receipts/share/ReceiptSharing.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ExternalUrl.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/WhatsApp.h"
#include "platform/Files.h"
#include "platform/ShareSheet.h"
#include "platform/WhatsAppFiles.h"
#include "receipts/print/ReceiptCapture.h"

#include <QLocale>
#include <QUrl>

namespace velto::receipts {

namespace {

const QString kShareFailed = QStringLiteral("❌ حدث خطأ أثناء المشاركة");
const QString kWhatsAppFailed = QStringLiteral("❌ حدث خطأ أثناء مشاركة الوصل");

// Starts with a slash so it can be appended straight to a directory path: at 1700000000000 ms with
// "png" it gives "/receipt_1700000000000.png".
QString receiptFileName(const AppContext& context, const QString& extension)
{
    return QStringLiteral("/receipt_") + QString::number(context.clock.nowMs()) + QLatin1Char('.') +
           extension;
}

Notice shareFailure(const QString& reason)
{
    diag::log(QStringLiteral("❌ مشاركة عامة: ") + reason);
    return Notice::failure(kShareFailed);
}

Notice whatsAppFailure(const QString& reason)
{
    diag::log(QStringLiteral("❌ واتساب: ") + reason);
    return Notice::failure(kWhatsAppFailed);
}

} // namespace

QString savedPictureText(const QString& folder)
{
    return QStringLiteral("📁 تم حفظ صورة الوصل في المجلد: ") + folder;
}

QString receiptCaption(const QDateTime& moment)
{
    // The C locale keeps the digits and AM/PM the same whatever language the device uses. With AP
    // in the format, hh counts twelve hours: 15:05 on 7 March 2024 becomes "2024/03/07 – 03:05
    // PM".
    const QString stamp = QLocale::c().toString(moment, QStringLiteral("yyyy/MM/dd – hh:mm AP"));
    return QStringLiteral("🧾 وصل دفع\nالتاريخ: ") + stamp;
}

Result<QString> captureReceiptFile(AppContext& context, QWidget* boundary, qreal pixelRatio)
{
    const std::optional<QByteArray> png = renderReceiptPng(boundary, pixelRatio);
    if (!png)
        return Error::of(QLatin1String("receipt_capture"),
                         QStringLiteral("لم يتم العثور على previewKey لالتقاط الوصل"));
    if (!context.files)
        return Error::of(QLatin1String("receipt_file"), QStringLiteral("لا يوجد مجلد مؤقت على هذا الجهاز"));
    const QString path =
        context.files->temporaryDirectory() + receiptFileName(context, QStringLiteral("png"));
    if (const Status written = context.files->writeAll(path, *png); !written)
        return written.error();
    return path;
}

// No failure is reported: each one gives back the original path, so the caller still has a file to
// try.
QString copyReceiptToExternalCache(AppContext& context, const QString& path, const QString& extension)
{
    Files* files = context.files;
    if (!files)
        return path;
    const std::optional<QStringList> directories = files->externalCacheDirectories();
    if (!directories || directories->isEmpty())
        return path;
    const Result<QByteArray> bytes = files->readAll(path);
    if (!bytes.ok())
        return path;
    // The clock is read again here, so the number in the copy's name can differ from the
    // original's.
    const QString copy = directories->first() + receiptFileName(context, extension);
    if (!files->writeAll(copy, *bytes))
        return path;
    return copy;
}

// The id is taken by value so that it stays valid across the wait; the context is a reference and
// must outlive the task.
QCoro::Task<Result<QString>> customerPhone(AppContext& context, QString customerId)
{
    // Another merchant's customer is never asked for, even where the store would answer.
    const QString userId = storedUserId(context.prefs).value_or(QString());
    QueryBuilder request = context.backend.from(QStringLiteral("customers"));
    request.select(QStringLiteral("cust_phone"))
        .eq(QStringLiteral("id"), customerId)
        .eq(QStringLiteral("user_id"), userId)
        .limit(1);
    const Result<std::optional<RowMap>> customer = co_await request.maybeSingle();
    if (!customer.ok())
        co_return customer.error();
    // A missing row and a blank phone both give an empty string, so callers need one check; only a
    // failed query is an error.
    co_return customer->has_value() ? (*customer)->text(QStringLiteral("cust_phone")).trimmed() : QString();
}

QCoro::Task<Status> sendFileToWhatsApp(WhatsAppFiles& whatsApp, AppContext& context, QString path,
                                       QString number, QString extension)
{
    QStringList paths(path);
    Status sent = co_await whatsApp.sendFiles(paths, number);
    if (!sent) {
        // If no copy could be made this is the same path again, and the second attempt simply
        // repeats the first. Its result replaces the first error.
        paths = QStringList(copyReceiptToExternalCache(context, path, extension));
        sent = co_await whatsApp.sendFiles(paths, number);
    }
    co_return sent;
}

QCoro::Task<Notice> shareReceiptImage(AppContext& context, QPointer<QWidget> boundary, qreal pixelRatio)
{
    const Result<QString> file = captureReceiptFile(context, boundary, pixelRatio);
    if (!file.ok())
        co_return shareFailure(file.error().message);
    const QString caption = receiptCaption(context.clock.now());
    ShareSheet* sheet = context.share;
    if (!sheet)
        co_return shareFailure(QStringLiteral("لا توجد خدمة مشاركة على هذا الجهاز"));
    QList<SharedFile> files;
    files.append(SharedFile{*file, QStringLiteral("image/png"), QString()});
    const QString subject = QStringLiteral("وصل الدفع");
    const Status shared = co_await sheet->share(files, caption, subject);
    // Must come before the general failure test below, which would otherwise report this case as a
    // plain error. Here the error's details carry the folder and its message goes to the log.
    if (!shared && shared.error().code == kSharedFilesLeft) {
        diag::log(QStringLiteral("⚠️ مشاركة عامة: ") + shared.error().message);
        co_return Notice::warning(savedPictureText(shared.error().details));
    }
    if (!shared)
        co_return shareFailure(shared.error().message);
    co_return Notice::success(QStringLiteral("✅ تم فتح المشاركة عبر التطبيقات"));
}

QCoro::Task<Notice> sendReceiptWhatsApp(AppContext& context, QString customerId, QPointer<QWidget> boundary,
                                        qreal pixelRatio)
{
    const Result<QString> found = co_await customerPhone(context, customerId);
    if (!found.ok())
        co_return whatsAppFailure(found.error().message);
    const QString phone = found.value();
    // Bypasses whatsAppFailure, so nothing is logged and the merchant reads the actual cause
    // instead of the general text.
    if (phone.isEmpty())
        co_return Notice::failure(QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف"));

    const QString number = toWhatsAppNumber(phone);
    // The widget may have been destroyed during the phone lookup; the QPointer then yields null
    // instead of a dangling pointer.
    const Result<QString> file = captureReceiptFile(context, boundary, pixelRatio);
    if (!file.ok())
        co_return whatsAppFailure(file.error().message);
    const QString caption = receiptCaption(context.clock.now());

    WhatsAppFiles* whatsApp = context.whatsAppFiles;
    if (!whatsApp)
        co_return whatsAppFailure(QStringLiteral("لا توجد خدمة إرسال ملفات واتساب على هذا الجهاز"));
    const Result<bool> installed = co_await whatsApp->isInstalled();
    // A check that itself failed ends here; only a definite "not installed" goes on to the chat
    // link.
    if (!installed.ok())
        co_return whatsAppFailure(installed.error().message);

    if (*installed) {
        const Status sent =
            co_await sendFileToWhatsApp(*whatsApp, context, *file, number, QStringLiteral("png"));
        if (!sent)
            co_return whatsAppFailure(sent.error().message);
        co_return Notice::success(QStringLiteral("✅ تم إرسال الوصل (صورة) عبر واتساب"));
    }

    // Without the application only the caption can be offered, in a chat opened outside.
    const QString host = context.settings.whatsAppHost;
    const QUrl link = buildWhatsAppLink(phone, caption, host);
    // Fully encoded because the caption holds Arabic text, an emoji and a line break, which a URL
    // can carry only percent-encoded.
    if (!openExternalUrl(context.links, link.toString(QUrl::FullyEncoded)))
        co_return whatsAppFailure(QStringLiteral("تعذر فتح واتساب"));
    // A warning rather than a success, since the picture itself was not sent. QUrl finds a host
    // only when the setting includes a scheme.
    co_return Notice::warning(
        QStringLiteral("⚠️ واتساب غير منصّب. فتحنا محادثة عبر ") +
        QUrl(host).host());
}

} // namespace velto::receipts
