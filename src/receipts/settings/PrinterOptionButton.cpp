/*
 * Paints a button whose icon, optional check and text form one centred group. setMarked() switches
 * the fill, outline, check and shadow together, and returns early when nothing changes. The
 * painting measures the group first, elides the text to what is left, then places the parts from
 * the left or from the right by layout direction.
 */
#include "receipts/settings/PrinterOptionButton.h"

#include "ui/Icons.h"
#include "ui/ShadowLayer.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QPainter>

namespace velto::receipts {

namespace {

constexpr int glyphSize = 22;
constexpr int iconGap = 4;
constexpr int textGap = 10;
constexpr int radius = 12;
constexpr int border = 2;

} // namespace

PrinterOptionButton::PrinterOptionButton(const QString& text, const QString& icon, const QColor& colour,
                                         QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_colour(colour)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::Theme::pixelFont(16, QFont::Bold));
    setFixedHeight(Height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Gives a new button its low shadow; setMarked(false) would return early on it and set none.
    setElevation(false);
}

void PrinterOptionButton::setElevation(bool high)
{
    ui::shadowBehind(this, radius, high ? 14 : 6, high ? 110 : 50, high ? 5 : 2);
}

void PrinterOptionButton::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    setElevation(marked);
    update();
}

QSize PrinterOptionButton::sizeHint() const
{
    // Counts the check's room even when unmarked, so marking does not change the hint: 22 + (22 +
    // 4) + 10 = 58, plus the text and 20 on each side.
    const int content =
        glyphSize + (glyphSize + iconGap) + textGap + QFontMetrics(font()).horizontalAdvance(text());
    return {content + 2 * 20, Height};
}

QSize PrinterOptionButton::minimumSizeHint() const
{
    return {glyphSize * 2 + 40, Height};
}

void PrinterOptionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_marked ? ui::Theme::orange : m_colour;
    if (isDown())
        fill = ui::Theme::blend(fill, ui::Theme::black, 0.12);
    // Half the outline's width, 1 pixel, keeps it inside the widget; without an outline the fill
    // reaches the edges.
    const qreal inset = m_marked ? border / 2.0 : 0;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(m_marked ? QPen(ui::Theme::orangeAccent, border) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);

    // Icon, check (when marked) and text, centred together, in reading order.
    const QFontMetrics metrics(font());
    const int marks = m_marked ? glyphSize * 2 + iconGap : glyphSize;
    // A marked button 300 wide leaves 300 - 32 - 48 - 10 = 210 for the text. At the minimum width
    // of 84 the result is -6, which is why it is clamped to 0 below.
    const int available = width() - 2 * 16 - marks - textGap;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0, available));
    // The spare pixel keeps rounding in the measured width from cutting the text.
    const int textWidth = metrics.horizontalAdvance(shown) + 1;
    const int total = marks + textGap + textWidth;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int x = (width() - total) / 2;
    const int iconTop = (height() - glyphSize) / 2;
    const qreal ratio = devicePixelRatioF();
    const QPixmap glyph = ui::iconPixmap(m_icon, ui::Theme::white, glyphSize, ratio);
    const QPixmap check = ui::iconPixmap(QStringLiteral("check_circle"), ui::Theme::white, glyphSize, ratio);
    QList<QPixmap> shownIcons{glyph};
    if (m_marked)
        shownIcons.append(check);
    painter.setPen(ui::Theme::white);
    painter.setFont(font());
    // Painter coordinates are not mirrored with the layout direction, so right-to-left needs its
    // own placement.
    if (rightToLeft) {
        // From the right: the icon, the check, then the text.
        int right = x + total;
        for (const QPixmap& pixmap : shownIcons) {
            right -= glyphSize;
            painter.drawPixmap(QPoint(right, iconTop), pixmap);
            right -= iconGap;
        }
        // Takes back the loop's last iconGap and applies textGap instead. When marked and starting
        // from 200, the icon is at 178, the check at 152, and the text ends at 142.
        right += iconGap - textGap;
        painter.drawText(QRect(right - textWidth, 0, textWidth, height()),
                         Qt::AlignCenter | Qt::TextSingleLine, shown);
        return;
    }
    for (const QPixmap& pixmap : shownIcons) {
        painter.drawPixmap(QPoint(x, iconTop), pixmap);
        x += glyphSize + iconGap;
    }
    // The same exchange of gaps: starting from 100 when marked, the check ends at 148 and the text
    // begins at 158.
    x += textGap - iconGap;
    painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace velto::receipts
