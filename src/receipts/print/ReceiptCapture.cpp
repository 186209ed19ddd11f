/*
 * Turns a receipt widget on screen into PNG bytes. Both capture paths go through renderReceiptPng,
 * which paints the widget at a multiple of its logical size. The desktop path waits briefly first
 * and keeps that enlarged image; the handheld path returns at once and scales the image down to
 * one of two fixed widths. Widgets are touched here, so the calls belong on the GUI thread.
 */
#include "receipts/print/ReceiptCapture.h"

#include "core/Diagnostics.h"
#include "receipts/ReceiptPicture.h"
#include "ui/Theme.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto::receipts {

namespace {

// Accepts null, and isVisible() is also false when a parent is hidden, so a receipt on a hidden
// page counts as absent.
bool onScreen(const QWidget* boundary)
{
    return boundary && boundary->isVisible() && boundary->width() > 0 && boundary->height() > 0;
}

std::optional<QByteArray> encodedPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

// `source` resized to `width` × `height` by bilinear interpolation: each pixel of the result
// mixes the four source pixels around its centre. (Qt's smooth scaling averages whole areas when
// it shrinks an image, which is not the same picture.)
QImage bilinearResized(const QImage& source, int width, int height)
{
    // Four bytes per pixel are needed for the QRgb casts below, and premultiplied channels can be
    // mixed separately without colour bleeding from transparent pixels.
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width();
    const int sh = src.height();
    const double scaleX = double(sw) / width;
    const double scaleY = double(sh) / height;

    struct Tap
    {
        int first;
        int second;
        double weight; // of the second
    };
    const auto taps = [](int count, double scale, int limit) {
        std::vector<Tap> result(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Maps the centre of result pixel i to a source position. Shrinking 1152 to 576 (scale
            // 2) puts pixel 0 at 0.5, an even mix of source pixels 0 and 1; shrinking 1152 to 384
            // (scale 3) puts it at 1.0, source pixel 1 alone. The clamp keeps positions inside the
            // source when enlarging, where pixel 0 would fall below zero.
            const double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(limit - 1));
            const int first = int(std::floor(at));
            // At the last source pixel both taps are the same one, so reading the second never
            // runs past the edge.
            result[size_t(i)] = {first, std::min(first + 1, limit - 1), at - first};
        }
        return result;
    };
    const std::vector<Tap> columns = taps(width, scaleX, sw);
    const std::vector<Tap> rows = taps(height, scaleY, sh);

    for (int y = 0; y < height; ++y) {
        const Tap& r = rows[size_t(y)];
        const auto* top = reinterpret_cast<const QRgb*>(src.constScanLine(r.first));
        const auto* bottom = reinterpret_cast<const QRgb*>(src.constScanLine(r.second));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Tap& c = columns[size_t(x)];
            const QRgb p00 = top[c.first], p01 = top[c.second];
            const QRgb p10 = bottom[c.first], p11 = bottom[c.second];
            // Mixes one channel along x in the upper and lower rows, then mixes those two results
            // along y.
            const auto mix = [&](int (*channel)(QRgb)) {
                const double upper = channel(p00) + (channel(p01) - channel(p00)) * c.weight;
                const double lower = channel(p10) + (channel(p11) - channel(p10)) * c.weight;
                return std::clamp(int(std::lround(upper + (lower - upper) * r.weight)), 0, 255);
            };
            line[x] = qRgba(mix(qRed), mix(qGreen), mix(qBlue), mix(qAlpha));
        }
    }
    return out;
}

} // namespace

// Gives nothing when the widget is not on screen, the ratio is not positive or encoding yields no
// bytes. A widget 384 wide at ratio 3 becomes 1152 pixels wide.
std::optional<QByteArray> renderReceiptPng(QWidget* boundary, qreal pixelRatio)
{
    if (!onScreen(boundary) || pixelRatio <= 0)
        return std::nullopt;
    const QSize size(qRound(boundary->width() * pixelRatio), qRound(boundary->height() * pixelRatio));
    // Opaque: paper under whatever the boundary leaves unpainted.
    QImage image(size, QImage::Format_RGB32);
    image.fill(ui::Theme::white);
    // Lets the painter work in the widget's logical units while filling the whole image. Without
    // it the receipt would cover only the top left part.
    image.setDevicePixelRatio(pixelRatio);
    {
        // The painter lives in its own scope so that it has finished with the image before the
        // image is changed and encoded.
        QPainter painter(&image);
        boundary->render(&painter, QPoint(), QRegion(),
                         QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    image.setDevicePixelRatio(1);
    QByteArray png = receiptPng(image);
    if (png.isEmpty())
        return std::nullopt;
    return png;
}

QCoro::Task<std::optional<QByteArray>> captureDesktopReceipt(QWidget* boundary)
{
    // The widget can be destroyed during the wait; QPointer then turns null, where a raw pointer
    // would dangle.
    const QPointer<QWidget> target(boundary);
    const QString notFound = QStringLiteral("❌ لم يتم العثور على معاينة الوصل");
    if (!onScreen(target)) {
        diag::log(notFound);
        co_return std::nullopt;
    }
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(100);
    co_await wait;
    // The screen may have closed while waiting.
    if (!onScreen(target)) {
        diag::log(notFound);
        co_return std::nullopt;
    }
    const std::optional<QByteArray> png = renderReceiptPng(target, 3.0);
    if (!png) {
        diag::log(QStringLiteral("❌ فشل تحويل الصورة إلى بايت"));
        co_return std::nullopt;
    }
    diag::log(QStringLiteral("✅ تم التقاط الصورة بنجاح، حجم البايت: ") + QString::number(png->size()));
    co_return png;
}

// Fails only when nothing could be rendered. If the later decoding or re-encoding fails, the
// enlarged PNG is returned instead, so callers must not count on a width of 384 or 576.
Result<QByteArray> captureReceiptImage(QWidget* boundary, int printWidth)
{
    // A printWidth of 575 renders at ratio 3 and ends 384 wide; 576 renders at ratio 2 and ends
    // 576 wide.
    const bool narrow = printWidth < 576;
    const std::optional<QByteArray> png = renderReceiptPng(boundary, narrow ? 3.0 : 2.0);
    if (!png)
        return Error::of(QLatin1String("receipt_capture"),
                         QStringLiteral("لم يتم العثور على المحتوى للطباعة"));
    const QImage image = receiptPicture(*png);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return *png;
    const int width = narrow ? 384 : 576;
    // Keeps the proportions: 1152 × 3000 becomes 384 × 1000. The minimum of 1 keeps a very flat
    // image from rounding to no height.
    const int height = qMax(1, qRound(double(width) * image.height() / image.width()));
    const std::optional<QByteArray> resized = encodedPng(bilinearResized(image, width, height));
    return resized ? *resized : *png;
}

} // namespace velto::receipts
