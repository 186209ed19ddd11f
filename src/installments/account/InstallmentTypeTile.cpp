/*
 * Paints one selectable tile by hand and fades it between a plain and a highlighted look.
 * setHighlighted flips the flag and starts the fade; each animation tick stores its value in
 * m_level and asks for a repaint. paintEvent then mixes fill, border, ink and check mark from that
 * one level, so they move together and a repaint at any moment shows a consistent state.
 */
#include "installments/account/InstallmentTypeTile.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velto::installments {

InstallmentTypeTile::InstallmentTypeTile(const QString& value, const QString& label, const QString& icon,
                                         QWidget* parent)
    : QAbstractButton(parent), m_value(value), m_icon(icon)
{
    setObjectName(QStringLiteral("typeTile_") + value);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    m_fade.setDuration(200);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_level = v.toReal();
        update();
    });
}

void InstallmentTypeTile::setHighlighted(bool on)
{
    // A repeated call with the same state leaves a running fade alone instead of restarting it.
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    m_fade.stop();
    // Starting from the current level keeps a reversal smooth: switched off at 0.4, the tile fades
    // from 0.4 to 0 without first jumping to 1.
    m_fade.setStartValue(m_level);
    m_fade.setEndValue(on ? 1.0 : 0.0);
    m_fade.start();
}

QSize InstallmentTypeTile::sizeHint() const
{
    return {110, 84};
}

void InstallmentTypeTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ui::Theme::primary;
    // The border is centred on the path and reaches 2 pixels at full level, so half of it, 1
    // pixel, needs this inset to avoid being cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, ui::Theme::blend(ui::Theme::mutedSurface, ui::Theme::tealMist, m_level));
    p.setPen(QPen(ui::Theme::blend(ui::Theme::divider, accent, m_level), 1 + m_level));
    p.drawPath(shape);

    const QColor ink = ui::Theme::blend(ui::Theme::secondaryText, accent, m_level);
    const int iconSize = 26;
    const QPixmap icon = ui::iconPixmap(m_icon, ink, iconSize, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - iconSize) / 2.0, 14), icon);
    QFont font = this->font();
    font.setPixelSize(14);
    // Bold follows the flag and not the level, because a weight cannot be blended; it switches at
    // the first repaint.
    font.setBold(m_highlighted);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(0, 14 + iconSize + 6, width(), 24), Qt::AlignHCenter | Qt::AlignTop, text());
    if (m_level > 0.01) {
        p.setOpacity(m_level);
        const QPixmap check = ui::iconPixmap(QStringLiteral("check_circle"), accent, 18, devicePixelRatioF());
        // The mark stands at the tile's start corner (the right in Arabic).
        const qreal x = layoutDirection() == Qt::RightToLeft ? width() - 24 : 6;
        p.drawPixmap(QPointF(x, 6), check);
    }
}

} // namespace velto::installments
