/*
 * Lays out a payment receipt on a single landscape A5 page and turns it into a PDF. The payment's
 * texts and the store's row are first gathered into one value whose amounts and print time are
 * already formatted, and painting then works from that value alone. All layout is in points, and
 * one scale on the painter fits it to the device. Heights are measured with the same line breaking
 * that later draws the text, so measuring and painting must change together. Text is drawn either
 * as text or as glyph outlines, as the caller's form asks.
 */
#include "receipts/documents/A5Receipt.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace velto::receipts {

namespace {

// The page's margins and the content's padding, in points.
constexpr qreal MarginTop = 2;
constexpr qreal MarginBottom = 16;
constexpr qreal MarginSide = 8;
constexpr qreal Padding = 16;
// The content starts 8 + 16 = 24 points from the left edge and 2 + 16 = 18 from the top, and is 48
// points narrower than the page.
constexpr qreal ContentLeft = MarginSide + Padding;
constexpr qreal ContentTop = MarginTop + Padding;
constexpr qreal ContentWidth = a5PageWidth - 2 * (MarginSide + Padding);

constexpr qreal LogoHeight = 130;
constexpr qreal LabelSize = 11;
constexpr qreal DefaultSize = 12;
constexpr int LabelLines = 2;

const QColor kInk(0x00, 0x00, 0x00);
const QColor kRule(0x9E, 0x9E, 0x9E);

// Options for one line that is already broken to fit, hence no wrapping. In right-to-left text Qt
// swaps left and right alignment unless `AlignAbsolute` is set; with it, `AlignRight` means the
// right edge of the box.
QTextOption lineOption(Qt::Alignment alignment)
{
    QTextOption option(alignment | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

const QString kStoreTable = QStringLiteral("print_settings");

// Only a missing or null value gives the fallback; an empty text in the row is kept as it is.
QString textOr(const RowMap& row, const QString& key, const QString& fallback)
{
    const QVariant v = row.value(key);
    return (v.isValid() && !v.isNull()) ? v.toString() : fallback;
}

} // namespace

// ---- fonts and lines

DocumentPage a5ReceiptPage()
{
    return DocumentPage::a5Landscape(QMarginsF(MarginSide, MarginTop, MarginSide, MarginBottom));
}

DocumentFont a5ReceiptFont()
{
    return DocumentFont{{QStringLiteral("Tajawal"), QStringLiteral("Noto Sans Arabic")}};
}

// The device is kept as a pointer and used for each measurement, so it must outlive this object.
ReceiptPdfFont::ReceiptPdfFont(DocumentFont font, const QPaintDevice* device, TextForm form)
    : m_font(std::move(font)), m_device(device), m_form(form)
{}

// Qt turns points into device units by dpi / 72, and the factor here cancels that. Size 12 on a 96
// dpi device is set as 9 points, which comes to 12 units again; the painter's own scale then makes
// those 12 points of the page. Without it the text would grow with the device's resolution while
// the boxes would not.
QFont ReceiptPdfFont::font(qreal size, bool bold) const
{
    QFont f;
    f.setFamilies(m_font.families);
    // The painter draws in points scaled to the device, so a size is given in the device's units.
    f.setPointSizeF(size * 72.0 / m_device->logicalDpiY());
    f.setBold(bold);
    return f;
}

qreal ReceiptPdfFont::lineHeight(qreal size, bool) const
{
    // A line is set 1.2 times the text's size: the font's own extent, made for the marks above
    // and below Arabic letters, would set it far wider and push the page's foot off the sheet.
    return size * 1.2;
}

// Breaks a text into at most `maxLines` lines of `width`, using the layout engine so that the
// breaks follow the real font metrics. Measuring and painting both call this, and they agree only
// when given the same size, weight, width and limit. An empty text or a limit below 1 gives no
// lines.
QStringList ReceiptPdfFont::lines(const QString& typed, qreal size, bool bold, qreal width,
                                  int maxLines) const
{
    if (typed.isEmpty() || maxLines < 1)
        return {};
    // A typed line break starts a new line.
    QString text = typed;
    // `QTextLayout` breaks at the line separator character, not at "\n". The pair "\r\n" is
    // replaced first so that it makes one break and leaves no stray "\r". Line positions below
    // refer to this changed text, which can be shorter than `typed`.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator))
        .replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont f = font(size, bold);
    QTextLayout layout(text, f, const_cast<QPaintDevice*>(m_device));
    QTextOption option(Qt::AlignRight);
    option.setTextDirection(Qt::RightToLeft);
    // Breaks between words where it can, and inside a word only when that word alone is wider than
    // the line, so a long number or name cannot run out of its cell.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3, two lines are taken as laid out and the third gets all the remaining
        // text. `simplified` turns typed breaks in that rest into blanks, so it stays one line.
        // With a limit of 1 the whole text takes this path at once.
        if (out.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut with "…" when it is longer.
            const QString rest = text.mid(line.textStart()).simplified();
            out.append(QFontMetricsF(f, const_cast<QPaintDevice*>(m_device))
                           .elidedText(rest, Qt::ElideRight, width));
            break;
        }
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

// Draws one line, already broken by `lines`, centred vertically in `box`. The colour is that of
// the painter's current pen in both forms, so callers set the pen first.
void ReceiptPdfFont::draw(QPainter& painter, const QRectF& box, const QString& text, qreal size, bool bold,
                          Qt::Alignment alignment) const
{
    const QFont f = font(size, bold);
    painter.setFont(f);
    const QTextOption option = lineOption(alignment);
    if (m_form == TextForm::Text) {
        painter.drawText(box, text, option);
        return;
    }
    // As outlines: the glyphs laid out here, so a device that replays the painting without the
    // text's direction still shows it right to left.
    QTextLayout layout(text, f, const_cast<QPaintDevice*>(m_device));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // The line gets the box's full width so that the alignment in `option` places the glyphs
        // across it; the origin below then only has to add the box's left edge and the vertical
        // centring.
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (!line.isValid())
        return;
    const QPointF origin(box.left(), box.top() + (box.height() - line.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // One line can give several runs, for instance when a fallback family supplies some of the
    // glyphs, so each run takes its outlines from its own raw font.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        QPainterPath outline;
        for (qsizetype g = 0; g < glyphs.size(); ++g)
            outline.addPath(raw.pathForGlyph(glyphs.at(g)).translated(places.at(g)));
        painter.fillPath(outline.translated(origin), painter.pen().color());
    }
    painter.restore();
}

// ---- cells

ReceiptPdfCell::ReceiptPdfCell(QString label, QString value, const ReceiptPdfFont& font)
    : m_label(std::move(label)), m_value(std::move(value)), m_font(font)
{}

// Height of label, rule and value without the padding, for a cell of the full `width`. An empty
// value still counts as one line, so the cell does not collapse. A compact cell with a one-line
// label and value needs 13.2 + 8 + 5 + 12 = 38.2 points, and `height` adds 2 * 6 for 50.2.
qreal ReceiptPdfCell::contentHeight(qreal width) const
{
    const qreal inner = width - 2 * m_padding;
    const qreal labels = m_font.lines(m_label, LabelSize, true, inner, LabelLines).size();
    const qreal values = m_font.lines(m_value, m_valueSize, false, inner, m_valueLines).size();
    return labels * m_font.lineHeight(LabelSize, true) + m_ruleBand + m_ruleGap +
           std::max<qreal>(values, 1) * m_font.lineHeight(m_valueSize);
}

qreal ReceiptPdfCell::height(qreal width) const
{
    return contentHeight(width) + 2 * m_padding;
}

// Draws the label lines, the rule and the value lines from top to bottom, advancing `y` by the
// same amounts that `contentHeight` adds up. A change to a step here needs the same change there,
// or the text leaves its cell.
void ReceiptPdfCell::paint(QPainter& painter, const QRectF& cell) const
{
    const QRectF inner = cell.adjusted(m_padding, m_padding, -m_padding, -m_padding);
    qreal y = inner.top();
    // `cell` has the height of the tallest cell in the row. A cell that does not fill the row
    // centres its content in the spare height; a compact one starts at the top, which keeps the
    // labels and rules of neighbours level when their values differ in length. `contentHeight`
    // gets the outer width because it takes off the padding itself.
    if (!m_fillsRow)
        y += std::max<qreal>(0, (inner.height() - contentHeight(cell.width())) / 2);
    painter.save();
    painter.setPen(kInk);
    const qreal labelLine = m_font.lineHeight(LabelSize, true);
    for (const QString& line : m_font.lines(m_label, LabelSize, true, inner.width(), LabelLines)) {
        m_font.draw(painter, QRectF(inner.left(), y, inner.width(), labelLine), line, LabelSize, true,
                    Qt::AlignHCenter);
        y += labelLine;
    }
    // The rule is 1 point thick in the middle of its band: in a band of 8 it starts 3.5 points
    // down.
    painter.fillRect(QRectF(inner.left(), y + (m_ruleBand - 1) / 2, inner.width(), 1), kRule);
    y += m_ruleBand + m_ruleGap;
    const qreal valueLine = m_font.lineHeight(m_valueSize);
    for (const QString& line : m_font.lines(m_value, m_valueSize, false, inner.width(), m_valueLines)) {
        m_font.draw(painter, QRectF(inner.left(), y, inner.width(), valueLine), line, m_valueSize, false,
                    m_valueAlignment);
        y += valueLine;
    }
    painter.restore();
}

ReceiptPdfCell receiptPdfCell(const QString& label, const QString& value, const ReceiptPdfFont& font)
{
    return ReceiptPdfCell(label, value, font);
}

// The tighter cell used for the five details, which share the width that three amount cells have
// in their row. Its smaller padding and value size leave more room for long names and notes.
ReceiptPdfCell receiptPdfCellCompact(const QString& label, const QString& value, const ReceiptPdfFont& font,
                                     Qt::Alignment valueAlignment)
{
    ReceiptPdfCell cell(label, value, font);
    cell.m_padding = 6;
    cell.m_ruleBand = 8;
    cell.m_ruleGap = 5;
    cell.m_valueSize = 10;
    cell.m_valueAlignment = valueAlignment;
    cell.m_fillsRow = true;
    return cell;
}

// Paints cells of equal width side by side, the first one leftmost, and returns the row's height
// so that the caller can move down by it. All cells take the height of the tallest, which must be
// known before the first is painted. An empty list paints nothing and returns 0, which also avoids
// dividing by zero.
qreal paintReceiptPdfRow(QPainter& painter, QPointF topLeft, qreal width,
                         const QList<ReceiptPdfCell>& fromLeft)
{
    if (fromLeft.isEmpty())
        return 0;
    const qreal cellWidth = width / fromLeft.size();
    qreal height = 0;
    for (const ReceiptPdfCell& cell : fromLeft)
        height = std::max(height, cell.height(cellWidth));
    for (qsizetype i = 0; i < fromLeft.size(); ++i)
        fromLeft.at(i).paint(painter, QRectF(topLeft.x() + i * cellWidth, topLeft.y(), cellWidth, height));
    // The borders: the outer frame and a line between neighbours, each 1 point.
    painter.save();
    QPen pen(kInk, 1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(topLeft, QSizeF(width, height)));
    for (qsizetype i = 1; i < fromLeft.size(); ++i) {
        const qreal x = topLeft.x() + i * cellWidth;
        painter.drawLine(QPointF(x, topLeft.y()), QPointF(x, topLeft.y() + height));
    }
    painter.restore();
    return height;
}

// ---- logo

qreal A5ReceiptLogo::height() const
{
    // Without a logo no space is reserved, so the store's name moves up by 130 points.
    return isEmpty() ? 0 : LogoHeight;
}

// Scales the picture to the box's width, keeps its proportions and centres it vertically, cutting
// off what is too tall. A 400 x 200 picture in a box 520 wide and 130 high becomes 520 x 260 and
// loses 65 points at the top and at the bottom.
void A5ReceiptLogo::paint(QPainter& painter, const QRectF& box) const
{
    if (isEmpty() || image.width() <= 0 || box.width() <= 0)
        return;
    const qreal scale = box.width() / image.width();
    const QSizeF size(box.width(), image.height() * scale);
    const QRectF target(QPointF(box.left(), box.center().y() - size.height() / 2), size);
    painter.save();
    // Intersecting keeps the page's own clip in force; replacing it would let the logo paint into
    // the margins.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

A5ReceiptLogo a5ReceiptLogo(const QString& base64)
{
    if (base64.isEmpty())
        return {};
    // Decoding is strict: one character outside the base64 alphabet, such as the colon of a
    // "data:" prefix, gives an empty logo instead of a picture made from damaged bytes.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    return A5ReceiptLogo{QImage::fromData(decoded.decoded)};
}

// ---- the receipt's values

A5ReceiptStore a5ReceiptStore(const std::optional<RowMap>& row)
{
    A5ReceiptStore store;
    if (!row)
        return store;
    // Without a row the defaults of `A5ReceiptStore` stand. With one, only the name falls back to
    // its default, and only when the column is null or missing.
    store.storeName = textOr(*row, QStringLiteral("store_name"), store.storeName);
    store.phone1 = row->text(QStringLiteral("phone1"));
    store.phone2 = row->text(QStringLiteral("phone2"));
    store.notes = row->text(QStringLiteral("notes"));
    store.logo = row->text(QStringLiteral("report_image_url_desktop"));
    return store;
}

QCoro::Task<Result<A5ReceiptStore>> loadA5ReceiptStore(AppContext& context)
{
    const QString userId = storedUserId(context.prefs).value_or(QString());
    QueryBuilder request = context.backend.from(kStoreTable);
    // The limit keeps the answer to one row even if the user has several.
    request.select(QStringLiteral("*")).eq(QStringLiteral("user_id"), userId).limit(1);
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (!row.ok()) {
        diag::log(QStringLiteral("A5 receipt: the store's row could not be read: ") + row.error().toString());
        // The error keeps the backend's code and carries a message for the user, with the
        // backend's own message as the detail. Finding no row is not an error: the receipt is then
        // made with the default store values.
        co_return Error{row.error().code, QStringLiteral("تعذر قراءة بيانات المتجر، حاول مرة أخرى"),
                        row.error().message};
    }
    co_return a5ReceiptStore(row.value());
}

QString a5ReceiptStamp(const QDateTime& at)
{
    // The English locale gives Latin digits whatever the system's language. The hour has no
    // leading zero but the minutes do, as in "2024/03/05 9:07".
    return QLocale(QLocale::English).toString(at, QStringLiteral("yyyy/MM/dd H:mm"));
}

A5Receipt a5Receipt(const PaymentReceiptData& payment, A5ReceiptStore store, const QDateTime& now,
                    A5ReceiptVariant variant)
{
    const double paid = parseAmount(payment.amountPaid);
    const double remaining = parseAmount(payment.remainingAfter);
    A5Receipt receipt;
    receipt.payment = payment;
    receipt.store = std::move(store);
    receipt.printStamp = a5ReceiptStamp(now);
    // Both amounts are parsed and formatted again, so the three figures share one format and the
    // balance before is the sum of the other two: 75000 remaining and 25000 paid give 100000.
    receipt.amountBefore = formatAmount(remaining + paid);
    receipt.amountPaid = formatAmount(paid);
    receipt.remainingAfter = formatAmount(remaining);
    receipt.variant = variant;
    return receipt;
}

// ---- the page

namespace {

// Measures a row as `paintReceiptPdfRow` does, before anything is painted. Both must divide the
// width and take the maximum in the same way, or the fitting below works with a wrong height.
qreal rowHeight(const QList<ReceiptPdfCell>& cells, qreal width)
{
    qreal height = 0;
    for (const ReceiptPdfCell& cell : cells)
        height = std::max(height, cell.height(width / cells.size()));
    return height;
}

} // namespace

// Paints the whole receipt in three steps: build the cells, choose how many lines the details may
// take, then paint from top to bottom with `y` as the running position. No second page is started.
void paintA5Receipt(QPagedPaintDevice& device, const A5Receipt& r, const DocumentFont& documentFont,
                    TextForm form)
{
    QPainter painter(&device);
    painter.setLayoutDirection(Qt::RightToLeft);
    painter.setRenderHint(QPainter::Antialiasing);
    // The A5 layout in points, fitted to whatever the device paints on.
    const qreal scale = std::min(device.width() / a5PageWidth, device.height() / a5PageHeight);
    // One factor for both directions keeps the proportions. A device twice as wide and three times
    // as high as the page gets a scale of 2, and the spare height stays empty at the bottom.
    painter.scale(scale, scale);
    // The receipt is one page: nothing is painted past the page's margins.
    const qreal foot = a5PageHeight - MarginBottom;
    painter.setClipRect(QRectF(MarginSide, MarginTop, a5PageWidth - 2 * MarginSide, foot - MarginTop));
    painter.setPen(kInk);
    const ReceiptPdfFont font(documentFont, &device, form);

    const A5ReceiptLogo logo = a5ReceiptLogo(r.store.logo);
    const Qt::Alignment alignment =
        r.variant == A5ReceiptVariant::CentredDetails ? Qt::AlignHCenter : Qt::AlignRight;
    const PaymentReceiptData& p = r.payment;
    // The cells are listed from the left, so the last one, the customer's name, stands at the
    // right, where Arabic reading starts. The list is not const because the fitting below changes
    // the line limit of its cells.
    QList<ReceiptPdfCell> details{
        receiptPdfCellCompact(QStringLiteral("ملاحظات"), p.note, font, alignment),
        receiptPdfCellCompact(QStringLiteral("تاريخ الاستحقاق"), p.dueDate, font, alignment),
        receiptPdfCellCompact(QStringLiteral("تاريخ الدفع"), p.paymentDate, font, alignment),
        receiptPdfCellCompact(QStringLiteral("الصنف"), p.item, font, alignment),
        receiptPdfCellCompact(QStringLiteral("اسم العميل"), p.customerName, font, alignment),
    };
    const QList<ReceiptPdfCell> amounts{
        receiptPdfCell(QStringLiteral("الباقي بعد الدفع"), r.remainingAfter, font),
        receiptPdfCell(QStringLiteral("المبلغ المدفوع"), r.amountPaid, font),
        receiptPdfCell(QStringLiteral("الباقي قبل الدفع"), r.amountBefore, font),
    };
    const bool secondPhone = !r.store.phone2.isEmpty();
    const QString generalNote =
        r.store.notes.isEmpty() ? QString() : QStringLiteral("ملاحظات عامة: ") + r.store.notes;

    // A long detail (a note, a name) takes up to three lines, fewer when the page would not
    // otherwise hold the amounts, the phones and the general note's first line.
    const qreal rest = logo.height() + 10 + font.lineHeight(18, true) + 4 + font.lineHeight(10) + 10 + 12 +
                       rowHeight(amounts, ContentWidth) + 12 +
                       font.lineHeight(DefaultSize) * (secondPhone ? 2 : 1) + 12 +
                       (generalNote.isEmpty() ? 0 : font.lineHeight(10));
    // `rest` adds up everything but the details, in the order painted below, so a gap or line
    // changed there must be changed in it too. Its fixed part is 108 points plus the amounts row,
    // and 130 more with a logo. If even one line per detail does not fit, the loop ends with that
    // limit and the clip cuts off whatever passes the foot.
    for (int lines = 3; lines >= 1; --lines) {
        for (ReceiptPdfCell& cell : details)
            cell.setMaxValueLines(lines);
        if (ContentTop + rest + rowHeight(details, ContentWidth) <= foot)
            break;
    }

    qreal y = ContentTop;
    // Paints one line across the content and moves `y` down, even when the text is empty, so the
    // positions below match the heights counted in `rest`. A text that is too long is shortened
    // with "…".
    const auto line = [&](const QString& text, qreal size, bool bold, Qt::Alignment align) {
        const qreal h = font.lineHeight(size, bold);
        const QStringList one = font.lines(text, size, bold, ContentWidth, 1);
        if (!one.isEmpty())
            font.draw(painter, QRectF(ContentLeft, y, ContentWidth, h), one.first(), size, bold, align);
        y += h;
    };
    logo.paint(painter, QRectF(ContentLeft, y, ContentWidth, logo.height()));
    y += logo.height() + 10;
    line(r.store.storeName, 18, true, Qt::AlignHCenter);
    y += 4;
    // The stamp reads left to right inside the Arabic line.
    line(QStringLiteral("تاريخ الطباعة: ") + QChar(0x2066) + r.printStamp + QChar(0x2069), 10, false,
         Qt::AlignRight);
    y += 10;
    y += paintReceiptPdfRow(painter, QPointF(ContentLeft, y), ContentWidth, details);
    y += 12;
    y += paintReceiptPdfRow(painter, QPointF(ContentLeft, y), ContentWidth, amounts);
    y += 12;
    line(QStringLiteral("رقم الهاتف: ") + r.store.phone1, DefaultSize, false, Qt::AlignRight);
    if (secondPhone)
        line(QStringLiteral("رقم الهاتف : ") + r.store.phone2, DefaultSize, false, Qt::AlignRight);
    y += 12;
    // The general note takes the lines left above the page's foot.
    const qreal h = font.lineHeight(10);
    // The division is cut to whole lines: 40 points left at 12 a line allow 3, the third ending in
    // "…" if the note goes on. With no room the limit is 0 or less and `lines` returns nothing.
    for (const QString& l : font.lines(generalNote, 10, false, ContentWidth, int((foot - y) / h))) {
        font.draw(painter, QRectF(ContentLeft, y, ContentWidth, h), l, 10, false, Qt::AlignHCenter);
        y += h;
    }
}

DocumentPaint a5ReceiptPaint(A5Receipt receipt, DocumentFont font)
{
    // The function owns its receipt and font, so it can run after the caller's values are gone,
    // and more than once.
    return [receipt = std::move(receipt), font = std::move(font)](QPagedPaintDevice& device, TextForm form) {
        paintA5Receipt(device, receipt, font, form);
    };
}

QByteArray a5ReceiptPdf(const A5Receipt& receipt, const DocumentFont& font)
{
    return documentPdf(a5ReceiptPage(), a5ReceiptPaint(receipt, font));
}

QCoro::Task<Result<A5Receipt>> loadA5Receipt(AppContext& context, PaymentReceiptData payment,
                                             A5ReceiptVariant variant, DocumentFont font)
{
    // Qt silently substitutes another font for a missing family, so this is checked first, before
    // the backend is asked. Only the first family must be installed; the others serve as
    // fallbacks.
    const QString family = font.families.value(0);
    if (family.isEmpty() || !QFontDatabase::families().contains(family)) {
        diag::log(QStringLiteral("A5 receipt: the font is not installed: ") + family);
        co_return Error{QStringLiteral("font"), QStringLiteral("تعذر تحميل خط الوصل"), family};
    }
    Result<A5ReceiptStore> store = co_await loadA5ReceiptStore(context);
    if (!store.ok())
        co_return store.error();
    // The clock is read after the store has loaded, so the stamp shows when the receipt was put
    // together, not when it was asked for.
    co_return a5Receipt(payment, store.value(), context.clock.now(), variant);
}

QCoro::Task<Result<QByteArray>> buildA5Receipt(AppContext& context, PaymentReceiptData payment,
                                               A5ReceiptVariant variant, DocumentFont font)
{
    // `font` is moved into the load below, so a copy is kept for painting the PDF afterwards.
    const DocumentFont kept = font;
    Result<A5Receipt> receipt = co_await loadA5Receipt(context, std::move(payment), variant, std::move(font));
    if (!receipt.ok())
        co_return receipt.error();
    co_return a5ReceiptPdf(receipt.value(), kept);
}

} // namespace velto::receipts
