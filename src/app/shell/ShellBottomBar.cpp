/*
 * Paints the tab items and turns a mouse release into tabSelected(). The bar does not change its
 * own selection on a click: the owner answers the signal by calling setSelected(), which emits
 * nothing and so cannot loop. That call animates m_progress from 0 to 1, and painting uses it to
 * open the new item's pill while the previous one closes. Painting and clicking share itemRect(),
 * so they agree on where each item is.
 */
#include "app/shell/ShellBottomBar.h"

#include "app/startup/StartScreens.h"
#include "common/AppContext.h"
#include "common/views/SideNavigationPanel.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {

// The tabs' icons by their Material names.
QString tabIconName(int index)
{
    // Must stay in the order and number of shellTabs(), since the index is not checked here.
    static const char* names[] = {"home", "receipt_long", "payments", "people", "more_horiz"};
    return QString::fromLatin1(names[index]);
}

} // namespace

ShellBottomBar::ShellBottomBar(int selected, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_previous(selected)
{
    setObjectName(QStringLiteral("shellBottomBar"));
    setFixedHeight(68);
    setCursor(Qt::PointingHandCursor);
}

void ShellBottomBar::setSelected(int index)
{
    if (index == m_selected)
        return;
    // Remembered so that paintEvent() can shrink the pill being left while the new one grows.
    m_previous = m_selected;
    m_selected = index;
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(400);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QRect ShellBottomBar::itemRect(int index) const
{
    const int n = int(shellTabs().size());
    // Whole pixels: a width of 403 with five tabs gives items of 80, and the last 3 pixels at the
    // right belong to none, so a click there does nothing.
    const int w = width() / n;
    // Right to left: the first tab at the right.
    const int slot = layoutDirection() == Qt::RightToLeft ? n - 1 - index : index;
    return QRect(slot * w, 0, w, height());
}

void ShellBottomBar::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < shellTabs().size(); ++i) {
        if (itemRect(i).contains(event->position().toPoint())) {
            Q_EMIT tabSelected(i);
            return;
        }
    }
}

void ShellBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(ui::Theme::shade(20));
    p.setBrush(Qt::white);
    // Moved in by half a pixel so that the outline stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);

    const QFont labelFont = ui::Theme::pixelFont(13, QFont::Bold);
    for (int i = 0; i < shellTabs().size(); ++i) {
        const QRect r = itemRect(i);
        // How far the item is open. At a progress of 0.25 the selected item is at 0.25 and the
        // previous one at 0.75. When both are the same index, as after construction, the first
        // case wins.
        const qreal on = i == m_selected ? m_progress : (i == m_previous ? 1.0 - m_progress : 0.0);
        const QString label = shellTabs()[i].label;
        const int labelWidth = int(QFontMetrics(labelFont).horizontalAdvance(label) * on);
        // Icon of 24 and 8 of padding at each side, then a gap of 6 and the visible part of the
        // label. A label of 50 at half progress gives 24 + 16 + 6 + 25 = 71.
        const int pillWidth = 24 + 16 + (on > 0 ? 6 + labelWidth : 0);
        const QRect pill(r.center().x() - pillWidth / 2, r.center().y() - 20, pillWidth, 40);
        if (on > 0) {
            QColor tint = ui::Theme::primary;
            tint.setAlphaF(float(0.12 * on));
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(pill, 20, 20);
        }
        const QColor color = on > 0.5 ? ui::Theme::primary : ui::Theme::grey;
        QPixmap glyph = ui::iconPixmap(tabIconName(i), color, 24, devicePixelRatioF());
        if (shellTabs()[i].mirrorInRtl && layoutDirection() == Qt::RightToLeft)
            glyph = glyph.transformed(QTransform().scale(-1, 1));
        // The icon sits at the pill's right end in both layout directions, with the label to its
        // left; AlignAbsolute below keeps the text from being mirrored.
        const QRect iconRect(pill.right() - 8 - 24, pill.top() + 8, 24, 24);
        p.drawPixmap(iconRect, glyph);
        if (on > 0) {
            p.setOpacity(on);
            p.setFont(labelFont);
            p.setPen(ui::Theme::primary);
            p.drawText(QRect(pill.left() + 8, pill.top(), labelWidth + 2, 40),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, label);
            p.setOpacity(1);
        }
    }
}

} // namespace velto::app
