#pragma once

#include "common/Identity.h"
#include "ui/Page.h"

#include <QPointer>

class QPushButton;
class QVariantAnimation;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The account settings page: two entries, each opening its form in a panel over the lower part.
class AccountSettingsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit AccountSettingsScreen(AppContext& context, IdentityKind identity = IdentityKind::Merchant,
                                   QWidget* parent = nullptr);

    // The form a panel shows.
    enum class SettingsPanel
    {
        None,
        LoginInfo,
        Profile
    };

    SettingsPanel openPanel() const { return m_open; }
    // Opens `panel`, or closes it when it is the open one.
    void toggleSettingsPanel(SettingsPanel panel);
    QWidget* panel() const { return m_panel; }
    QPushButton* entry(SettingsPanel panel) const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placePanel();

    AppContext& m_context;
    IdentityKind m_identity;
    SettingsPanel m_open = SettingsPanel::None;
    QWidget* m_barrier;
    QPointer<QWidget> m_panel;
    QVariantAnimation* m_fade;
    QPushButton* m_loginEntry;
    QPushButton* m_profileEntry;
};

} // namespace velto::app
