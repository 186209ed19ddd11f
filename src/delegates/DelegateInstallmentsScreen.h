#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QSet>

class QPushButton;
class QStackedWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class VirtualColumn;
}

namespace velto::views {
class SlideActionsFrame;
}

namespace velto::delegates {

class DelegateFilterBar;
class DelegateInstallmentCard;
class DelegateInstallmentsState;

// The one window of a signed-in delegate: the title bar with the logout, the filter bar, and the
// merchant's contracts as cards (only those in view exist as widgets), or the loading figure, or
// the empty text. Slid aside, a card offers to receive a payment in the delegate's name or to open
// the contract read-only; a tap opens or closes it.
// A delegate found switched off gets a notice that only closes the application.
class DelegateInstallmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit DelegateInstallmentsScreen(AppContext& context, QWidget* parent = nullptr);

    DelegateInstallmentsState* state() const { return m_state; }
    QPushButton* logoutButton() const { return m_logout; }
    DelegateFilterBar* filterBar() const { return m_filterBar; }
    ui::VirtualColumn* list() const { return m_list; }
    QWidget* currentBody() const;
    QWidget* loadingView() const { return m_loadingView; }
    QWidget* emptyView() const { return m_emptyView; }
    // The slide frame of a row in view (its actions: receive, details) and the card it holds.
    views::SlideActionsFrame* frameAt(int row) const;
    DelegateInstallmentCard* cardAt(int row) const;

    // Asks for confirmation; `logoutConfirmed` follows a yes.
    QCoro::Task<void> askLogout();
    // The notice of a switched-off delegate; its button forgets the delegate on this device and
    // asks to close the application.
    QCoro::Task<> showDisabledNotice();

Q_SIGNALS:
    // The delegate confirmed: whoever opened the window clears the device and shows the login.
    void logoutConfirmed();
    // The switched-off delegate closed the notice: the application ends.
    void closeApplicationRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* makeCard(QWidget* parent);
    void bindCard(QWidget* widget, int row);
    void toggle(const QString& contractId);
    void refreshExpandedRows();
    void openDetails(const RowMap& row);

    AppContext& m_context;
    DelegateInstallmentsState* m_state;
    QPushButton* m_logout;
    QWidget* m_filterArea;
    DelegateFilterBar* m_filterBar;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    ui::VirtualColumn* m_list;
    RowList m_rows;
    QList<qsizetype> m_shown;
    QSet<QString> m_expanded;
    bool m_noticeShown = false;
    bool m_noticePending = false;
};

} // namespace velto::delegates
