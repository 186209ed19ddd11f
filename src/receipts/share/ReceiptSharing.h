#pragma once

#include "common/Notice.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velto {
struct AppContext;
class WhatsAppFiles;
} // namespace velto

namespace velto::receipts {

// The text that goes with a shared receipt picture: "🧾 وصل دفع", a line break and "التاريخ: "
// with `moment` as "yyyy/MM/dd – hh:mm AM".
QString receiptCaption(const QDateTime& moment);

// The receipt shown inside `boundary`, rendered at `pixelRatio` times its size (not resized), written
// as "receipt_<milliseconds>.png" into the temporary directory; gives the file's path. Fails when
// the boundary is not on screen or the file cannot be written.
Result<QString> captureReceiptFile(AppContext& context, QWidget* boundary, qreal pixelRatio);

// A copy of the file at `path` in the first external cache directory, named
// "receipt_<milliseconds>.<extension>"; `path` itself where the platform has no such directory or
// the copy fails.
QString copyReceiptToExternalCache(AppContext& context, const QString& path,
                                   const QString& extension = QStringLiteral("png"));

// The phone of the signed-in merchant's customer `customerId`, trimmed; empty when it has none.
QCoro::Task<Result<QString>> customerPhone(AppContext& context, QString customerId);

// A file sent to a WhatsApp number (international form without "+") through the file-send
// service; after a failed send, once more from a copy in the external cache named with
// `extension`.
QCoro::Task<Status> sendFileToWhatsApp(WhatsAppFiles& whatsApp, AppContext& context, QString path,
                                       QString number, QString extension);

// What the merchant is told when the shared picture was saved in `folder` but nothing opened it.
QString savedPictureText(const QString& folder);

// The receipt picture handed to the system share sheet with the caption and the subject "وصل الدفع".
// Gives what the merchant is told (green when the sheet opened, orange with the folder when the
// picture was saved there but not handed on, red on any other failure).
QCoro::Task<Notice> shareReceiptImage(AppContext& context, QPointer<QWidget> boundary, qreal pixelRatio);

// The receipt picture sent to the customer's WhatsApp number: through the WhatsApp file-send service
// when WhatsApp is installed (once more from the external cache after a failed send), else as a
// click-to-chat link with the caption. Nothing is captured for a customer without a phone. Gives
// what the merchant is told.
QCoro::Task<Notice> sendReceiptWhatsApp(AppContext& context, QString customerId, QPointer<QWidget> boundary,
                                        qreal pixelRatio);

} // namespace velto::receipts
