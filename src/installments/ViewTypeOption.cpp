/*
 * Draws a selectable pill and reports clicks and key presses on it, without ever selecting itself.
 * The owner answers the signal by calling the setter, which moves a highlight between 0 and 1,
 * either at once or through the animation. Painting derives its colours, border width and dot size
 * from that one number, so an interrupted animation still gives a consistent picture.
 */
#include "installments/ViewTypeOption.h"

#include "ui/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velto::installments {

namespace {

constexpr int kHeight = 52;
constexpr int kMark = 18;
constexpr int kPadding = 18;

QColor mix(const QColor& quiet, const QColor& selected, qreal t)
{
    return ui::Theme::blend(quiet, selected, t);
}

} // namespace

ViewTypeOption::ViewTypeOption(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setFont(ui::Theme::pixelFont(16, QFont::Bold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation.setDuration(300);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step stores the highlight and asks for a repaint; the selected flag has
    // already changed by then.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_highlight = v.toReal();
        update();
    });
}

void ViewTypeOption::setSelected(bool selected, bool animate)
{
    // A repeated call does nothing once the look has settled. While the animation runs it goes
    // through, so that a call without animation can still jump to the end.
    if (selected == m_selected && m_animation.state() != QAbstractAnimation::Running)
        return;
    m_selected = selected;
    m_animation.stop();
    const qreal target = selected ? 1 : 0;
    if (!animate) {
        m_highlight = target;
        update();
        return;
    }
    // Starts from the highlight as it is now, so reversing halfway turns back from there instead
    // of jumping to an end.
    m_animation.setStartValue(m_highlight);
    m_animation.setEndValue(target);
    m_animation.start();
}

QSize ViewTypeOption::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(m_label);
    // Mark and label plus three paddings: a label 100 wide asks for 172.
    return QSize(text + kMark + 3 * kPadding, kHeight);
}

// Equal to the preferred size, so a layout does not squeeze the pill until its label is cut.
QSize ViewTypeOption::minimumSizeHint() const
{
    return sizeHint();
}

void ViewTypeOption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_highlight;
    // The outline grows from 1 to 2 pixels. A pen draws half its width on either side of the path,
    // so the pill is inset by half the border to keep the stroke inside the widget.
    const qreal border = 1 + t;
    const QRectF pill = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const qreal radius = pill.height() / 2;
    p.setPen(QPen(mix(ui::Theme::outline, ui::Theme::primary, t), border));
    p.setBrush(mix(ui::Theme::mutedSurface, ui::Theme::tealMist, t));
    p.drawRoundedRect(pill, radius, radius);
    if (hasFocus()) {
        p.setPen(QPen(ui::Theme::tint(ui::Theme::primary, 90), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pill.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    }

    // The mark stands before the label in the reading direction, both centred as a group.
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(m_label);
    const int groupWidth = kMark + 10 + textWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With a width of 300 and a label of 100 the group is 128 wide and starts at 86. Left to
    // right, the mark is at 86 and the label at 114; right to left, the label is at 86 and the
    // mark at 196.
    const qreal groupStart = (width() - groupWidth) / 2.0;
    const qreal markX = rtl ? groupStart + groupWidth - kMark : groupStart;
    const QRectF mark(markX, (height() - kMark) / 2.0, kMark, kMark);
    p.setPen(QPen(ui::Theme::green, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    // Skipped at 0, where the dot would have no size. The inset runs from 9 down to 1, so the dot
    // is 8 wide halfway and 16 at the end.
    if (t > 0) {
        // The dot fills the ring as the option becomes the selected one.
        const qreal inset = 1 + (kMark / 2.0 - 1) * (1 - t);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Theme::green);
        p.drawEllipse(mark.adjusted(inset, inset, -inset, -inset));
    }

    const QRectF text(rtl ? groupStart : groupStart + kMark + 10, 0, textWidth, height());
    p.setPen(mix(ui::Theme::secondaryText, ui::Theme::primaryDark, t));
    p.drawText(text, Qt::AlignCenter, m_label);
}

void ViewTypeOption::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Remembered so that a release counts only after a press that began on this option.
    m_pressed = true;
}

void ViewTypeOption::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the pill before letting go cancels the choice.
    if (rect().contains(event->position().toPoint()))
        emit chosen(m_value);
}

// The keys choose on press and go through the same signal as a click; other keys are passed on,
// which keeps focus navigation working.
void ViewTypeOption::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit chosen(m_value);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velto::installments
