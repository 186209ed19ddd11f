/*
 * Paints a selectable card by hand on top of QAbstractButton, which supplies the text, the clicks
 * and the pressed state. A click does not select it: the owner calls setSelected(), which repaints
 * on a change. The size hints and the painting use the same constants and font, so the height
 * asked of the layout is the height that icon, gap and text line need.
 */
#include "receipts/settings/PlatformCard.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>

namespace velto::receipts {

namespace {

constexpr int glyphSize = 44;
constexpr int padding = 14;
constexpr int gap = 8;
constexpr int radius = 12;

} // namespace

PlatformCard::PlatformCard(const QString& text, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::Theme::pixelFont(16, QFont::Bold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlatformCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize PlatformCard::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {std::max(glyphSize, metrics.horizontalAdvance(text())) + 2 * padding,
            padding + glyphSize + gap + metrics.height() + padding};
}

QSize PlatformCard::minimumSizeHint() const
{
    // Lets a narrow row squeeze the card below its text's width; paintEvent() then elides the
    // name.
    return {glyphSize + 2 * padding, sizeHint().height()};
}

void PlatformCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int line = m_selected ? 2 : 1;
    const QColor accent = m_selected ? ui::Theme::blue : ui::Theme::secondaryText;
    // The outline is drawn inside the card so that a thick one is not cut at the edges.
    const QRectF card = QRectF(rect()).adjusted(line / 2.0, line / 2.0, -line / 2.0, -line / 2.0);
    painter.setPen(QPen(m_selected ? ui::Theme::blue : ui::Theme::outline, line));
    painter.setBrush(m_selected ? ui::Theme::tint(ui::Theme::blue, 26) : ui::Theme::white);
    // Being pressed overrides both fills, selected or not.
    if (isDown())
        painter.setBrush(ui::Theme::tint(ui::Theme::blue, 40));
    painter.drawRoundedRect(card, radius, radius);

    const QFontMetrics metrics(font());
    const int contentHeight = glyphSize + gap + metrics.height();
    const int top = (height() - contentHeight) / 2;
    const QPixmap glyph = ui::iconPixmap(m_icon, accent, glyphSize, devicePixelRatioF());
    painter.drawPixmap(QPoint((width() - glyphSize) / 2, top), glyph);
    painter.setPen(m_selected ? ui::Theme::blue : ui::Theme::textColor);
    painter.setFont(font());
    const QRect label(0, top + glyphSize + gap, width(), metrics.height());
    // The 8 pixels withheld leave 4 on either side of the centred name.
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, width() - 8));
}

} // namespace velto::receipts
