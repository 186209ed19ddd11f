#include "receipts/print/ReceiptCapture.h"

#include "core/Diagnostics.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velto::receipts {

std::optional<QByteArray> renderReceiptPng(QWidget* boundary, qreal pixelRatio)
{
    if (!boundary || !boundary->isVisible() || boundary->width() <= 0 || boundary->height() <= 0)
        return std::nullopt;
    const QSize size(qRound(boundary->width() * pixelRatio), qRound(boundary->height() * pixelRatio));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        boundary->render(&painter, QPoint(), QRegion(),
                         QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    image.setDevicePixelRatio(1);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

QCoro::Task<std::optional<QByteArray>> captureDesktopReceipt(QWidget* boundary)
{
    const QPointer<QWidget> target(boundary);
    if (!target) {
        diag::log(QStringLiteral("❌ لم يتم العثور على معاينة الوصل"));
        co_return std::nullopt;
    }
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(100);
    co_await wait;
    const std::optional<QByteArray> png = renderReceiptPng(target, 3.0);
    if (!png) {
        diag::log(QStringLiteral("❌ فشل تحويل الصورة إلى بايت"));
        co_return std::nullopt;
    }
    diag::log(QStringLiteral("✅ تم التقاط الصورة بنجاح، حجم البايت: ") + QString::number(png->size()));
    co_return png;
}

Result<QByteArray> captureReceiptImage(QWidget* boundary, int printWidth)
{
    const bool narrow = printWidth < 576;
    const std::optional<QByteArray> png = renderReceiptPng(boundary, narrow ? 3.0 : 2.0);
    if (!png)
        return Error::of(QLatin1String("receipt_capture"),
                         QStringLiteral("لم يتم العثور على المحتوى للطباعة"));
    QImage image;
    if (!image.loadFromData(*png, "PNG") || image.width() <= 0)
        return *png;
    const int width = narrow ? 384 : 576;
    const int height = qMax(1, qRound(double(width) * image.height() / image.width()));
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    return out;
}

} // namespace velto::receipts
