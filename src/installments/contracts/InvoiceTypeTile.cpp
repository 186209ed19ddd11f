/*
 * Draws a checkable button whose whole look depends on one number, m_level, between 0 and 1.
 * setChosen sets the target and starts the animation, the animation writes m_level and asks for a
 * repaint, and paintEvent blends the colours and places the tick from it. The button's checked
 * state does not enter the painting, so a change made without setChosen does not show in the
 * tile's colours.
 */
#include "installments/contracts/InvoiceTypeTile.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velto::installments {

InvoiceTypeTile::InvoiceTypeTile(const QString& label, QWidget* parent) : QPushButton(label, parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    QFont bold = font();
    bold.setPixelSize(15);
    bold.setBold(true);
    setFont(bold);
    m_change.setDuration(ChangeMs);
    m_change.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_level = v.toReal();
        update();
    });
}

void InvoiceTypeTile::setChosen(bool chosen)
{
    // Done before the early return below, because a checkable button toggles itself when clicked:
    // a second click on a chosen tile unchecks it although its look is already right.
    setChecked(chosen);
    const qreal target = chosen ? 1.0 : 0.0;
    // While the animation runs, m_level is somewhere in between, so the value it is heading for is
    // compared instead. Repeating the same choice then lets the animation run on and does not
    // restart it.
    if (m_change.state() == QAbstractAnimation::Running ? m_change.endValue().toReal() == target
                                                        : m_level == target)
        return;
    m_change.stop();
    if (!isVisible()) {
        m_level = target;
        update();
        return;
    }
    // Starting from the current level keeps a reversal smooth: a tile turned back at 0.6 fades
    // from 0.6 to 0, without a jump to 1.
    m_change.setStartValue(m_level);
    m_change.setEndValue(target);
    m_change.start();
}

void InvoiceTypeTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, ui::Theme::blend(ui::Theme::background, ui::Theme::blue, m_level));
    p.setPen(QPen(ui::Theme::blend(ui::Theme::secondaryText, ui::Theme::blue, m_level), 1));
    p.drawPath(shape);

    const QColor ink = ui::Theme::blend(ui::Theme::secondaryText, ui::Theme::white, m_level);
    const int iconSide = 20;
    const int gap = 8;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The tick comes in beside the label on the reading side, the pair kept in the middle.
    const qreal tick = m_level * (iconSide + gap);
    // With a width of 200, a text of 60 and the level at 1, the tick takes 28 and left is 56. Left
    // to right, the tick stands at 56 and the label at 84; right to left, the label starts at 56
    // and the tick follows it.
    const qreal left = (width() - textWidth - tick) / 2.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF label(rtl ? left : left + tick, 0, textWidth + 1, height());
    p.setPen(ink);
    p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (m_level > 0.01) {
        p.setOpacity(m_level);
        const QPixmap mark =
            ui::iconPixmap(QStringLiteral("check_circle"), ui::Theme::white, iconSide, devicePixelRatioF());
        const qreal x = rtl ? label.right() + gap : left;
        p.drawPixmap(QPointF(x, (height() - iconSide) / 2.0), mark);
    }
}

} // namespace velto::installments
