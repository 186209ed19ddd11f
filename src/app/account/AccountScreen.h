#pragma once

#include "app/account/AccountState.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Navigator;
class Page;
} // namespace velto::ui

namespace velto::app {

// The signed-in account's menu, shown in the home page's draggable sheet: the profile card with
// its photo (and, for a merchant, the hidden delegate-mode button), then the entries. A portal
// customer's has no delegate mode and no account deletion.
class AccountScreen : public QWidget
{
    Q_OBJECT
public:
    // `navigator` is the stack the entries' pages go on (the sheet itself is an overlay).
    AccountScreen(AppContext& context, ui::Navigator* navigator,
                  IdentityKind identity = IdentityKind::Merchant, QWidget* parent = nullptr);

    AccountState* state() const { return m_state; }
    QToolButton* photoButton() const { return m_photo; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* phoneLabel() const { return m_phone; }
    QToolButton* delegateModeButton() const { return m_delegate; }
    // The entries by title.
    QPushButton* entry(const QString& title) const;

    // The entries' actions.
    QCoro::Task<void> openAccountSettings();
    QCoro::Task<void> openFeedback();
    void openAbout();
    QCoro::Task<void> logout();
    QCoro::Task<void> startAccountDeletion();
    QCoro::Task<void> openDelegateLogin();

private:
    QPushButton* addEntry(QWidget* parent, const QString& icon, const QString& title, const QString& subtitle,
                          bool danger);
    void render();
    // Closes the sheet and puts `page` on the navigator, which the sheet would otherwise cover.
    void leaveFor(ui::Page* page, bool replaceAll);

    AppContext& m_context;
    QPointer<ui::Navigator> m_navigator;
    IdentityKind m_identity;
    AccountState* m_state;
    QToolButton* m_photo;
    QLabel* m_name;
    QLabel* m_phone;
    QToolButton* m_delegate;
    QGraphicsOpacityEffect* m_delegateOpacity;
    QVariantAnimation* m_delegateFade;
    QList<QPushButton*> m_entries;
};

// Opens the account screen over `anchor`'s window as the home page's modal sheet: 90 % of the
// window's height, draggable between 50 % and 100 %. The caller neither waits nor reloads. The
// portal home opens the customer's with `IdentityKind::PortalCustomer`.
void openAccountSheet(QWidget* anchor, AppContext& context, IdentityKind identity = IdentityKind::Merchant);

} // namespace velto::app
