#pragma once

#include "home/lists/DailyInstallmentsState.h"
#include "receipts/lists/ListSheetChrome.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace velto::ui {
class ChoiceChipGroup;
class DropDown;
class ToggleSwitch;
class VirtualColumn;
} // namespace velto::ui

namespace velto::views {
class SelectionCheckbox;
} // namespace velto::views

namespace velto::home {

class DailyInstallmentCard;

// The sheet of the late or the due-today list: the title, the type chips, select-all and the group
// filter, the cards (placeholders while loading, a text when empty, an error with a retry when the
// load failed) and, at the bottom, the print and the reminders buttons.
class DailyInstallmentsSheet : public QWidget
{
    Q_OBJECT
public:
    DailyInstallmentsSheet(AppContext& context, DailyListKind kind, QWidget* parent = nullptr);

    DailyInstallmentsState& state() { return *m_state; }

    // The body's pages, for the screenshots and the tests.
    enum class Body
    {
        Loading,
        Cards,
        Empty,
        Failed,
    };
    Body body() const;
    ui::VirtualColumn* column() const { return m_column; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* remindersButton() const { return m_reminders; }
    QPushButton* retryButton() const { return m_retry; }
    ui::ToggleSwitch* groupSwitch() const { return m_groupSwitch; }
    ui::DropDown* groupChoice() const { return m_groupChoice; }
    ui::ChoiceChipGroup* typeChips() const { return m_chips; }
    views::SelectionCheckbox* selectAllBox() const { return m_selectAll; }

    QCoro::Task<> print();
    QCoro::Task<> sendReminders();
    QCoro::Task<> runAction(RowMap row, int action);

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildBottomBar();
    void refresh();
    void refreshGroups();
    void refreshCards();
    void closeRevealedActions();

    AppContext& m_context;
    const DailyListKind m_kind;
    DailyInstallmentsState* m_state;
    ui::ChoiceChipGroup* m_chips = nullptr;
    views::SelectionCheckbox* m_selectAll = nullptr;
    ui::ToggleSwitch* m_groupSwitch = nullptr;
    ui::DropDown* m_groupChoice = nullptr;
    QStackedWidget* m_body = nullptr;
    ui::VirtualColumn* m_column = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_retry = nullptr;
    receipts::ListPrintButton* m_print = nullptr;
    receipts::ListPrintButton* m_reminders = nullptr;
    // The shape of every card shown so far, and the load they came from.
    QList<int> m_shapes;
    quint64 m_shownLoad = 0;
    int m_groupsShown = -1;
};

// Opens the list of `kind` in a modal sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showDailyInstallmentsSheet(QWidget* anchor, AppContext& context, DailyListKind kind);

} // namespace velto::home
