#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

namespace velto {

struct SideNavDestination
{
    QString icon; // Material icon name
    QString label;
    bool mirrorInRtl = false;
};

// One destination: a rounded row with the start bar, the icon, the label and the end dot.
// `text` wrapped at `width` pixels in `font`, cut after `lines` lines with an ellipsis at the end of
// the last one.
QString elideToLines(const QString& text, const QFont& font, int width, int lines);

class SideNavItem : public QWidget
{
    Q_OBJECT
public:
    SideNavItem(SideNavDestination destination, QWidget* parent = nullptr);

    void setState(bool selected, bool hovered);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    int animationDurationMs() const { return m_duration; }
    QGraphicsDropShadowEffect* shadow() const { return m_shadow; }
    QString label() const { return m_destination.label; }

    QSize sizeHint() const override { return {260, 52}; }

Q_SIGNALS:
    void tapped();
    void hoverChanged(bool entered);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void showSelection(qreal selection);

    SideNavDestination m_destination;
    bool m_selected = false;
    bool m_hovered = false;
    int m_duration = 180;
    qreal m_selection = 0; // 0 → 1 as the item becomes selected
    QVariantAnimation* m_animation;
    // The raised look of the selected box; it comes and goes with the selection.
    QGraphicsDropShadowEffect* m_shadow;
};

} // namespace velto
