/*
 * Turns a debt invoice into a PDF in the temporary folder and hands it to the customer over
 * WhatsApp. sendDebtInvoiceWhatsApp looks up the phone, has writeDebtInvoicePdf make the file,
 * then takes one of two routes: the file goes to the installed app, or a chat link carrying the
 * title is opened. A failed step ends the chain at once, and the outcome comes back as a Notice
 * for the merchant.
 */
#include "debtbooks/DebtInvoiceSending.h"

#include "common/AppContext.h"
#include "common/ExternalUrl.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/WhatsApp.h"
#include "platform/Files.h"
#include "platform/WhatsAppFiles.h"
#include "receipts/documents/ReportPreview.h"
#include "receipts/share/ReceiptSharing.h"

#include <QDir>
#include <QUrl>

namespace velto::debtbooks {

namespace {

const QString kInvoiceTitle = QStringLiteral("فاتورة المبيعات اليومية");

// The exact reason goes to the log, while the merchant gets one general message whatever went
// wrong.
Notice sendFailure(const QString& reason)
{
    diag::log(QStringLiteral("❌ فشل إرسال الفاتورة PDF عبر واتساب: ") + reason);
    return Notice::failure(QStringLiteral("❌ حدث خطأ أثناء إرسال الفاتورة على الواتساب"));
}

} // namespace

Result<QString> writeDebtInvoicePdf(AppContext& context, const DebtInvoice& invoice)
{
    // The font is loaded first, so a font failure returns before anything is written to disk.
    const Result<receipts::DocumentFont> font = receipts::loadDocumentFont(receipts::reportPreviewFontFile());
    if (!font.ok())
        return font.error();
    if (!context.files)
        return Error::of(QLatin1StringView("invoice_file"),
                         QStringLiteral("لا يوجد مجلد مؤقت على هذا الجهاز"));
    const QString path = debtInvoiceFilePath(context.files->temporaryDirectory(), context.clock.nowMs());
    if (const Status written = context.files->writeAll(path, buildDebtInvoiceDocument(invoice, font.value()));
        !written)
        return written.error();
    return path;
}

// clientId and invoice are taken by value because the coroutine suspends and must own them until
// it ends; context is a reference and has to outlive it.
QCoro::Task<Notice> sendDebtInvoiceWhatsApp(AppContext& context, QString clientId, DebtInvoice invoice)
{
    const Result<QString> found = co_await receipts::customerPhone(context, clientId);
    if (!found.ok())
        co_return sendFailure(found.error().message);
    const QString phone = found.value();
    if (phone.isEmpty())
        co_return Notice::failure(QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف"));

    // Stored phones are "+964…": the one normaliser gives the chat's number.
    const QString number = toWhatsAppNumber(phone);
    const Result<QString> file = writeDebtInvoicePdf(context, invoice);
    if (!file.ok())
        co_return sendFailure(file.error().message);
    WhatsAppFiles* whatsApp = context.whatsAppFiles;
    if (!whatsApp)
        co_return sendFailure(QStringLiteral("لا توجد خدمة إرسال ملفات واتساب على هذا الجهاز"));
    const Result<bool> installed = co_await whatsApp->isInstalled();
    if (!installed.ok())
        co_return sendFailure(installed.error().message);

    // Both outcomes of this branch return, so the link below is reached only when WhatsApp is not
    // installed.
    if (*installed) {
        const Status sent =
            co_await receipts::sendFileToWhatsApp(*whatsApp, context, *file, number, QStringLiteral("pdf"));
        if (!sent)
            co_return sendFailure(sent.error().message);
        co_return Notice::success(QStringLiteral("✅ تم تجهيز الفاتورة كـ PDF في واتساب للزبون"));
    }

    const QString host = context.settings.whatsAppHost;
    const QUrl link = buildWhatsAppLink(phone, kInvoiceTitle, host);
    // FullyEncoded percent-encodes the Arabic title, leaving a plain ASCII address to open.
    if (!openExternalUrl(context.links, link.toString(QUrl::FullyEncoded)))
        co_return sendFailure(QStringLiteral("تعذر فتح واتساب"));
    co_return Notice::warning(
        QStringLiteral("⚠️ واتساب غير منصّب. فتحنا محادثة عبر ") +
        QUrl(host).host() + QStringLiteral(" بدون ملف"));
}

} // namespace velto::debtbooks
