#pragma once

#include "core/Result.h"
#include "core/RowMap.h"
#include "receipts/PaymentReceiptData.h"
#include "receipts/documents/DocumentPainter.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The A5 receipt: one landscape A5 page, in points, 2 from the top, 16 from the foot and 8 from
// either side.
inline constexpr qreal a5PageWidth = 595.28;
inline constexpr qreal a5PageHeight = 419.53;
DocumentPage a5ReceiptPage();
// Tajawal, and Noto Sans Arabic for the signs it lacks.
DocumentFont a5ReceiptFont();

// The fonts of a receipt document: the family list sized in the painter's points on `device`
// (the painter maps one unit to one point of the page), and how texts are drawn. It measures,
// wraps and draws one right-to-left line at a time.
class ReceiptPdfFont
{
public:
    ReceiptPdfFont(DocumentFont font, const QPaintDevice* device, TextForm form = TextForm::Text);

    QFont font(qreal size, bool bold = false) const;
    // The height of one line of text of `size` points.
    qreal lineHeight(qreal size, bool bold = false) const;
    // The lines `text` takes at `width`, at most `maxLines`; a text that needs more ends its last
    // line with "…".
    QStringList lines(const QString& text, qreal size, bool bold, qreal width, int maxLines) const;
    // One line in `box`, right to left; `alignment` is absolute (Qt::AlignRight is the right edge).
    void draw(QPainter& painter, const QRectF& box, const QString& text, qreal size, bool bold,
              Qt::Alignment alignment) const;

private:
    DocumentFont m_font;
    const QPaintDevice* m_device;
    TextForm m_form;
};

// One cell of a receipt table: a bold label over a rule and a value. Made by `receiptPdfCell` or
// `receiptPdfCellCompact`; the table draws the borders.
class ReceiptPdfCell
{
public:
    // The cell's natural height at `width`, its padding included.
    qreal height(qreal width) const;
    // Paints the label, rule and value in `cell` (the row's height): the full cell sits centred
    // in it, the compact one fills it from the top.
    void paint(QPainter& painter, const QRectF& cell) const;
    // A longer value is cut to this many lines (3 unless set), its last one ending with "…".
    void setMaxValueLines(int lines) { m_valueLines = std::max(1, lines); }

private:
    friend ReceiptPdfCell receiptPdfCell(const QString&, const QString&, const ReceiptPdfFont&);
    friend ReceiptPdfCell receiptPdfCellCompact(const QString&, const QString&, const ReceiptPdfFont&,
                                                Qt::Alignment);
    ReceiptPdfCell(QString label, QString value, const ReceiptPdfFont& font);

    qreal contentHeight(qreal width) const;

    QString m_label;
    QString m_value;
    ReceiptPdfFont m_font;
    qreal m_padding = 8;
    qreal m_ruleBand = 16;
    qreal m_ruleGap = 0;
    qreal m_valueSize = 12;
    Qt::Alignment m_valueAlignment = Qt::AlignHCenter;
    bool m_fillsRow = false;
    int m_valueLines = 3;
};

// The amounts' cell: padding 8, label bold 11 centred, a 1-point rule in a 16-point band, the
// value 12 centred; as high as its content.
ReceiptPdfCell receiptPdfCell(const QString& label, const QString& value, const ReceiptPdfFont& font);
// The details' cell: padding 6, label bold 11 centred, a 1-point rule in an 8-point band and a
// 5-point gap, the value 10 at the right (or as `valueAlignment` says); it fills the row.
ReceiptPdfCell receiptPdfCellCompact(const QString& label, const QString& value, const ReceiptPdfFont& font,
                                     Qt::Alignment valueAlignment = Qt::AlignRight);

// One table row at `topLeft`, `width` wide, its cells of equal width listed from the LEFT edge and
// bordered with 1-point lines, as high as its highest cell. Returns that height.
qreal paintReceiptPdfRow(QPainter& painter, QPointF topLeft, qreal width,
                         const QList<ReceiptPdfCell>& fromLeft);

// The logo of the receipt's top: the base64 PNG text decoded, or nothing (no text, an empty one,
// text that is not base64, bytes that are not an image: an empty box).
struct A5ReceiptLogo
{
    QImage image;
    bool isEmpty() const { return image.isNull(); }
    // The box's height: 130 points with a logo, none without.
    qreal height() const;
    // The image scaled to the box's width and centred in it, what falls outside the box cut off.
    void paint(QPainter& painter, const QRectF& box) const;
};
A5ReceiptLogo a5ReceiptLogo(const QString& base64);

// How the details (the first table) set their values: at the right as most screens print the
// receipt, or centred as the late installments list does.
enum class A5ReceiptVariant
{
    Standard,
    CentredDetails
};

// The store's values the receipt prints, from the merchant's `print_settings` row.
struct A5ReceiptStore
{
    QString storeName = QStringLiteral("اسم المتجر");
    QString phone1;
    QString phone2;
    QString notes;
    QString logo; // base64 PNG text
};
// The values of a row (or of none) with their defaults.
A5ReceiptStore a5ReceiptStore(const std::optional<RowMap>& row);
// Reads the signed-in merchant's row (an empty id when nobody is signed in).
QCoro::Task<Result<A5ReceiptStore>> loadA5ReceiptStore(AppContext& context);

// "2025/03/07 9:05": the day and the time on the 24-hour clock.
QString a5ReceiptStamp(const QDateTime& at);

// Everything one receipt prints, ready to paint.
struct A5Receipt
{
    PaymentReceiptData payment;
    A5ReceiptStore store;
    QString printStamp;
    QString amountBefore; // remaining after + paid
    QString amountPaid;
    QString remainingAfter;
    A5ReceiptVariant variant = A5ReceiptVariant::Standard;
};
// The receipt of `payment` with the store's values, stamped `now`; unreadable amounts count as 0.
A5Receipt a5Receipt(const PaymentReceiptData& payment, A5ReceiptStore store, const QDateTime& now,
                    A5ReceiptVariant variant = A5ReceiptVariant::Standard);

// Paints the receipt as one page on `device`, the landscape A5 layout fitted to the device's page.
// Whatever does not fit on the page is cut short; nothing goes to a second page.
void paintA5Receipt(QPagedPaintDevice& device, const A5Receipt& receipt,
                    const DocumentFont& font = a5ReceiptFont(), TextForm form = TextForm::Text);
// The painting a preview, a print and a PDF are given.
DocumentPaint a5ReceiptPaint(A5Receipt receipt, DocumentFont font = a5ReceiptFont());
// The receipt as a one-page landscape A5 PDF with the fonts embedded.
QByteArray a5ReceiptPdf(const A5Receipt& receipt, const DocumentFont& font = a5ReceiptFont());

// One payment's receipt ready to paint: the font checked, the store's values read afresh,
// stamped with the context's clock. Fails when the font's first family is not installed or the
// store's row could not be read (an Arabic message).
QCoro::Task<Result<A5Receipt>> loadA5Receipt(AppContext& context, PaymentReceiptData payment,
                                             A5ReceiptVariant variant = A5ReceiptVariant::Standard,
                                             DocumentFont font = a5ReceiptFont());
// The same as the PDF of one page.
QCoro::Task<Result<QByteArray>> buildA5Receipt(AppContext& context, PaymentReceiptData payment,
                                               A5ReceiptVariant variant = A5ReceiptVariant::Standard,
                                               DocumentFont font = a5ReceiptFont());

} // namespace velto::receipts
