/*
 * Shows one payment's receipt in a print preview by handing the base page a builder that loads the
 * receipt and wraps it as a painting. When the load fails, its error is passed on in place of the
 * painting.
 */
#include "receipts/documents/A5ReceiptPreviewScreen.h"

#include <QPrintPreviewWidget>

namespace velto::receipts {

namespace {

const QString kFileName = QStringLiteral("وصل_دفع.pdf");

// The receipt read afresh and handed to the preview as its painting.
QCoro::Task<Result<DocumentPaint>> a5ReceiptDocument(AppContext& context, PaymentReceiptData data,
                                                     A5ReceiptVariant variant)
{
    Result<A5Receipt> receipt = co_await loadA5Receipt(context, std::move(data), variant);
    if (!receipt.ok())
        co_return receipt.error();
    co_return a5ReceiptPaint(receipt.value());
}

} // namespace

A5ReceiptPreviewScreen::A5ReceiptPreviewScreen(AppContext& context, PaymentReceiptData data, QWidget* parent)
    : A5ReceiptPreviewScreen(context, std::move(data), A5ReceiptVariant::Standard, parent)
{}

A5ReceiptPreviewScreen::A5ReceiptPreviewScreen(AppContext& context, PaymentReceiptData data,
                                               A5ReceiptVariant variant, QWidget* parent)
    : DocumentPreviewPage(context, a5ReceiptPage(), Build([&context, data, variant] {
                              // A run copies the captured data and variant into the coroutine's
                              // own parameters, which stay alive while it waits. The context is
                              // only referenced, so it must outlive the build.
                              return a5ReceiptDocument(context, data, variant);
                          }),
                          kFileName, parent),
      m_variant(variant)
{
    setObjectName(QStringLiteral("A5ReceiptPreviewScreen"));
    // A landscape page is seen whole, whatever the window's width.
    preview()->setZoomMode(QPrintPreviewWidget::FitInView);
}

} // namespace velto::receipts
