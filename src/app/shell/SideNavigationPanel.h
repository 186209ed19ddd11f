#pragma once

#include "app/shell/SideNavigationState.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::app {

class SideNavItem;

struct SideNavDestination
{
    QString icon; // Material icon name
    QString label;
    bool mirrorInRtl = false;
};

// The fixed navigation column of wide windows: the merchant's photo and name, one item per
// destination, and a footer with the credit line and the version. It never navigates itself:
// a tap reports the destination's index.
class SideNavigationPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;

    SideNavigationPanel(AppContext& context, int selectedIndex, QWidget* parent = nullptr);
    SideNavigationPanel(AppContext& context, int selectedIndex, QList<SideNavDestination> items,
                        QWidget* parent = nullptr);

    SideNavigationState* state() const { return m_state; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QList<SideNavItem*> items() const { return m_items; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* versionChip() const { return m_version; }

Q_SIGNALS:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();

    SideNavigationState* m_state;
    int m_selected;
    QList<SideNavItem*> m_items;
    QWidget* m_avatar;
    QLabel* m_name;
    QLabel* m_version;
};

// One destination: a rounded row with the start bar, the icon, the label and the end dot.
class SideNavItem : public QWidget
{
    Q_OBJECT
public:
    SideNavItem(SideNavDestination destination, QWidget* parent = nullptr);

    void setState(bool selected, bool hovered);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    int animationDurationMs() const { return m_duration; }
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
    SideNavDestination m_destination;
    bool m_selected = false;
    bool m_hovered = false;
    int m_duration = 180;
    qreal m_selection = 0; // 0 → 1 as the item becomes selected
    QVariantAnimation* m_animation;
};

} // namespace velto::app
