// One payment receipt from its data to the bytes an 80 mm printer is sent, as the desktop screen
// prints it: the receipt laid out in its 384-wide preview box (16 of padding) with the store's
// header and logo, the box rendered at three times as PNG, and the PNG made into the ESC/POS
// stream 576 dots wide. The two halves are timed on their own as well.

#include "receipts/EscPos.h"
#include "receipts/ReceiptPicture.h"
#include "receipts/print/PaymentReceiptView.h"
#include "receipts/print/ReceiptCapture.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace velto;
using namespace velto::receipts;

namespace {

PaymentReceiptData receipt()
{
    PaymentReceiptData data;
    data.customerId = QStringLiteral("7f0c2a");
    data.customerName = QStringLiteral("عبد الرحمن محمد جاسم الحسيني");
    data.item = QStringLiteral("غسالة ملابس أوتوماتيك 9 كغم");
    data.amountPaid = QStringLiteral("25,000");
    data.remainingAfter = QStringLiteral("475000.0");
    data.paymentDate = QStringLiteral("2025-07-15");
    data.dueDate = QStringLiteral("2025-08-15");
    data.note = QStringLiteral("دفعة نقدية في المحل");
    return data;
}

// A store logo of the size merchants upload (800 × 375), as base64 PNG.
QString logo()
{
    QImage image(800, 375, QImage::Format_ARGB32);
    image.fill(ui::Theme::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ui::Theme::black, 14));
        p.drawRoundedRect(image.rect().adjusted(10, 10, -10, -10), 40, 40);
        p.setBrush(ui::Theme::primary);
        p.drawEllipse(QPoint(200, 187), 120, 120);
        p.setFont(ui::Theme::pixelFont(90, QFont::Bold));
        p.drawText(QRect(340, 60, 440, 255), Qt::AlignCenter, QStringLiteral("النور"));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

StoreHeader header()
{
    static const QString picture = logo();
    StoreHeader h;
    h.insert(QStringLiteral("store_name"), QStringLiteral("معرض النور للأجهزة المنزلية"));
    h.insert(QStringLiteral("phone1"), QStringLiteral("07701234567"));
    h.insert(QStringLiteral("phone2"), QStringLiteral("07801234567"));
    h.insert(QStringLiteral("notes"), QStringLiteral("البضاعة المباعة لا ترد ولا تستبدل"));
    h.insert(QStringLiteral("report_image_url_desktop"), picture);
    return h;
}

// The window the preview boxes are shown in, as the desktop screen holds them.
QWidget& window()
{
    static QWidget* w = [] {
        auto* top = new QWidget;
        top->setLayoutDirection(Qt::RightToLeft);
        top->resize(1600, 1000);
        top->show();
        QCoreApplication::processEvents();
        return top;
    }();
    return *w;
}

// The 80 mm receipt in its preview box, laid out and shown.
QWidget* previewBox()
{
    auto* box = new QWidget(&window());
    box->setFixedWidth(384);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(new PaymentReceiptView(ReceiptForm::Desktop80, receipt(), header()));
    layout->activate();
    box->adjustSize();
    box->show();
    return box;
}

void BM_ReceiptToEscPos(benchmark::State& state)
{
    qsizetype bytes = 0;
    int rows = 0;
    for (auto _ : state) {
        QWidget* box = previewBox();
        const std::optional<QByteArray> png = renderReceiptPng(box, 3.0);
        if (!png)
            qFatal("the preview did not render");
        const Result<QByteArray> stream = buildReceiptEscPos(*png, 576);
        if (!stream.ok())
            qFatal("no bytes");
        bytes = stream.value().size();
        rows = (uchar(stream.value().at(10)) << 8) | uchar(stream.value().at(9));
        benchmark::DoNotOptimize(stream.value().constData());
        state.PauseTiming();
        delete box;
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReceiptToEscPos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The first half: the view built and laid out in its box, rendered to PNG.
void BM_ReceiptRender(benchmark::State& state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        QWidget* box = previewBox();
        const std::optional<QByteArray> png = renderReceiptPng(box, 3.0);
        size = png ? png->size() : 0;
        state.PauseTiming();
        delete box;
        state.ResumeTiming();
    }
    state.counters["png"] = double(size);
}
BENCHMARK(BM_ReceiptRender)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The second half for a PNG this process did not just write (so it is decoded): the PNG of the
// first made into the printer's stream.
void BM_ReceiptBytesDecoded(benchmark::State& state)
{
    QWidget* box = previewBox();
    const QByteArray png = renderReceiptPng(box, 3.0).value_or(QByteArray());
    delete box;
    receiptPicture(png); // takes the remembered picture out
    for (auto _ : state) {
        const Result<QByteArray> stream = buildReceiptEscPos(png, 576);
        benchmark::DoNotOptimize(stream.ok());
    }
}
BENCHMARK(BM_ReceiptBytesDecoded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
