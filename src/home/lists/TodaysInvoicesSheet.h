#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::home {

class ListPrintButton;
class SelectAllChip;
class TodaysInvoicesCard;
class TodaysInvoicesState;

// The contracts opened today, in a list sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext& context);

// "فواتير اليوم": the select-all chip, one card per contract opened today (placeholders while they
// load, a message when there are none or the load failed) and the print button of the ticked ones.
class TodaysInvoicesSheet : public QWidget
{
    Q_OBJECT
public:
    explicit TodaysInvoicesSheet(AppContext& context, QWidget* parent = nullptr);

    TodaysInvoicesState& state() const { return *m_state; }
    SelectAllChip* selectAll() const { return m_selectAll; }
    ListPrintButton* printButton() const { return m_print; }
    QList<TodaysInvoicesCard*> cards() const;

    // The preview of the ticked contracts' report.
    QCoro::Task<> print();

private:
    void render();
    void renderList();

    AppContext& m_context;
    TodaysInvoicesState* m_state;
    SelectAllChip* m_selectAll;
    ListPrintButton* m_print;
    QWidget* m_column;
    QVBoxLayout* m_rows;
    QHash<QString, TodaysInvoicesCard*> m_cards;
    int m_shownRevision = -1;
};

} // namespace velto::home
