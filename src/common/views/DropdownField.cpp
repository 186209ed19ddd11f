/*
 * Paints a box that looks like a text field but acts as a button. All drawing happens in
 * paintEvent() from the stored text, the pressed flag, the focus and the layout direction, so the
 * handlers only change state and ask for a repaint. A left press sets the flag, and the release
 * clears it and decides whether tapped() is sent.
 */
#include "common/views/DropdownField.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velto::views {

namespace {

constexpr int radius = 12;
constexpr int labelPixels = 12;
constexpr int textPixels = 15;
constexpr int iconPixels = 22;
// The outline starts below half the floating label, which sits on it.
constexpr int labelRoom = labelPixels / 2 + 2;

} // namespace

DropdownField::DropdownField(const QString& icon, const QString& label, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_label(label)
{
    // It takes the focus (for its outline) but never a text cursor or a selection.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field takes the focus but no typing, so no input method should serve it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void DropdownField::setText(const QString& text)
{
    m_text = text;
    update();
}

QSize DropdownField::sizeHint() const
{
    // The room for the label is 12 / 2 + 2 = 8, which makes the height 66. The vertical policy is
    // Fixed, so this hint sets the real height.
    return {220, 58 + labelRoom};
}

QSize DropdownField::minimumSizeHint() const
{
    return {120, 58 + labelRoom};
}

void DropdownField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal penWidth = focused ? 1.5 : 1.0;
    // The inset by the pen width keeps the stroke inside the widget. The top lies at 8, the middle
    // of the 16-pixel label strip, so the label is centred on the line.
    const QRectF box = QRectF(rect()).adjusted(penWidth, labelRoom, -penWidth, -penWidth);
    if (m_pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Theme::shade(18));
        p.drawRoundedRect(box, radius, radius);
    }

    // The label floats on the outline near the start edge; the outline breaks behind it.
    const QFont labelFont = ui::Theme::pixelFont(labelPixels);
    // The extra 8 pixels leave 4 on each side between the text and the broken outline.
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(m_label) + 8;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal labelX = rtl ? box.right() - 14 - labelWidth : box.left() + 14;
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    QPainterPath gap;
    gap.addRect(QRectF(labelX, 0, labelWidth, labelRoom * 2));
    p.setPen(QPen(focused ? ui::Theme::primary : ui::Theme::grey, penWidth));
    p.setBrush(Qt::NoBrush);
    p.save();
    QPainterPath clip;
    clip.addRect(QRectF(rect()));
    // Clipping to the widget without the label strip breaks the outline there. The clip must be
    // undone before the label is drawn, or it would cut the label away too.
    p.setClipPath(clip.subtracted(gap));
    p.drawPath(outline);
    p.restore();
    p.setFont(labelFont);
    p.setPen(focused ? ui::Theme::primary : ui::Theme::secondaryText);
    p.drawText(QRectF(labelX, 0, labelWidth, labelRoom * 2), Qt::AlignCenter, m_label);

    // The icon at the start, the text after it.
    const qreal iconX = rtl ? box.right() - 12 - iconPixels : box.left() + 12;
    const QRectF iconRect(iconX, box.center().y() - iconPixels / 2.0, iconPixels, iconPixels);
    p.drawPixmap(iconRect.toRect(), ui::iconPixmap(m_icon, ui::Theme::secondaryText, iconPixels));
    // The text keeps 10 pixels from the icon and 12 from the far edge. Unfocused, left to right
    // and 220 wide, the box spans 1 to 219, the icon 13 to 35 and the text 45 to 207.
    const QRectF textRect =
        rtl ? QRectF(box.left() + 12, box.top(), iconRect.left() - 10 - box.left() - 12, box.height())
            : QRectF(iconRect.right() + 10, box.top(), box.right() - 12 - iconRect.right() - 10,
                     box.height());
    p.setFont(ui::Theme::pixelFont(textPixels));
    p.setPen(ui::Theme::textColor);
    // Text too long for the space is shortened with an ellipsis; text() still returns it whole.
    const QString shown = QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, int(textRect.width()));
    p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
}

void DropdownField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void DropdownField::mouseReleaseEvent(QMouseEvent* event)
{
    // The flag is cleared before tapped() is sent, so a slot that opens something does not leave
    // the field looking pressed.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // Dragging off the field before letting go cancels the click. The base handler still runs
    // after the signal, so a slot must not delete the field directly.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

void DropdownField::focusInEvent(QFocusEvent* event)
{
    // The outline and label colours depend on the focus, so gaining or losing it needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void DropdownField::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace velto::views
