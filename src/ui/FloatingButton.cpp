#include "ui/FloatingButton.h"

#include "ui/Icons.h"
#include "ui/ShadowLayer.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace velto::ui {

namespace {

constexpr int kRadius = 16;
constexpr int kIconSize = 28;

} // namespace

FloatingButton::FloatingButton(const QString& iconName, const QColor& fill, QWidget* anchor)
    : QAbstractButton(anchor->parentWidget()), m_anchor(anchor), m_fill(fill), m_icon(iconName)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A click leaves no focus ring on it; the tab key still reaches it.
    setFocusPolicy(Qt::TabFocus);
    ShadowLayer::Look look;
    look.radius = kRadius;
    look.blur = 14;
    look.alpha = 70;
    look.dy = 4;
    ShadowLayer::behind(this, look);
    anchor->installEventFilter(this);
    follow();
    setVisible(anchor->isVisibleTo(parentWidget()));
    raise();
}

void FloatingButton::follow()
{
    if (!m_anchor)
        return;
    const QRect box = m_anchor->geometry();
    const bool rtl = m_anchor->layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? box.left() + margin : box.right() + 1 - margin - width();
    move(x, box.bottom() + 1 - margin - height());
    raise();
}

bool FloatingButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
            follow();
            break;
        case QEvent::Show:
            follow();
            show();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

void FloatingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = isEnabled() ? m_fill : Theme::outline;
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.lighter(108);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::white, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
    const QPixmap glyph = iconPixmap(m_icon, Theme::white, kIconSize, devicePixelRatioF());
    painter.drawPixmap((width() - kIconSize) / 2, (height() - kIconSize) / 2, glyph);
}

} // namespace velto::ui
