#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>

namespace velto {
struct AppContext;
class Files;
} // namespace velto

namespace velto::settings {

// A picked picture is refused above this many bytes (2 MiB; exactly that is accepted).
inline constexpr qsizetype kReportImageMaxBytes = 2097152;
// Every report image is kept at exactly this size, whatever the picture's proportions.
inline constexpr QSize kReportImageSize{1513, 648};

// A picture file's bytes made into a report image: decoded, stretched with nearest-neighbour
// sampling to exactly 1513 by 648 pixels and encoded as PNG (compression level 6). The error's
// message is the text the editor shows: the size refusal or the unreadable picture.
Result<QByteArray> prepareReportImage(const QByteArray& fileBytes);

// Writes `bytes` as the PNG display file `name` + "_" + `millis` + ".png" of the temporary folder;
// its path, or nothing when the device has no files or the write failed.
QString writeReportImageFile(Files* files, const QByteArray& bytes, const QString& name, qint64 millis);

// One of the two report images as the editor holds it.
struct ReportImage
{
    QString file;   // the display file, when one could be written
    QString base64; // the PNG as base64 text, as the row keeps it
    QByteArray png; // the PNG itself, for the card
    bool isSet() const { return !base64.isEmpty(); }
};

// Which report image: the 58 mm and 80 mm receipts' or the A4 and A5 documents'.
enum class ReportImageSlot
{
    Receipt,
    Document,
};

// The receipt info editor's data: the merchant's `print_settings` row as it opened, the two images
// picked since, and the save that writes the row and the device's copies the receipts read.
class ReceiptInfoState : public QObject
{
    Q_OBJECT
public:
    enum class Opening
    {
        Ready,
        NoMerchant, // nobody signed in: nothing opens, nothing is said
        Failed,     // the row could not be read: nothing opens
    };

    explicit ReceiptInfoState(AppContext& context, QObject* parent = nullptr);

    // `loadPrintSettings`: reads the row (none for a merchant who never saved).
    QCoro::Task<Opening> load();

    const QString& storeName() const { return m_storeName; }
    const QString& phone1() const { return m_phone1; }
    const QString& phone2() const { return m_phone2; }
    const QString& notes() const { return m_notes; }
    const ReportImage& image(ReportImageSlot slot) const;
    bool isSaving() const { return m_saving; }

    // `pickReportImage`: a picture from the gallery replaces the slot's image; a cancelled pick,
    // a picture too large or unreadable changes nothing (the last two say why).
    QCoro::Task<bool> pickReportImage(ReportImageSlot slot);

    // `savePrintSettings` with the fields as typed. True once the row is saved (the editor then
    // closes); a failure keeps everything typed and picked.
    QCoro::Task<bool> savePrintSettings(QString storeName, QString phone1, QString phone2, QString notes);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    ReportImage storedImage(const RowMap& row, const QString& column, const QString& fileName) const;

    AppContext& m_context;
    QString m_storeName;
    QString m_phone1;
    QString m_phone2;
    QString m_notes;
    ReportImage m_receiptImage;
    ReportImage m_documentImage;
    bool m_saving = false;
};

} // namespace velto::settings
