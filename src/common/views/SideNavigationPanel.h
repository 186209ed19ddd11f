#pragma once

#include "common/SideNavigationState.h"
#include "common/views/SideNavItem.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto {

class SideNavAvatar;

// The fixed navigation column of wide windows: the merchant's photo and name, one item per
// destination, and a footer with the credit line and the version. It never navigates itself:
// a tap reports the destination's index.
class SideNavigationPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;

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
    SideNavAvatar* m_avatar;
    QLabel* m_name;
    QLabel* m_version;
};

} // namespace velto
