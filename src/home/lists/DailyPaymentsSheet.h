#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::home {

class DailyPaymentCard;
class DailyPaymentsState;
class ListPrintButton;
class SelectAllChip;

// The payments of a chosen day (today first), in a list sheet over `anchor`'s window; completes when it
// closes.
QCoro::Task<> showDailyPaymentsSheet(QWidget* anchor, AppContext& context);

// "تسديدات العملاء اليومية": the select-all chip and the day chip, one card per payment of the day
// (placeholders while they load, a message when there are none or the load failed), the day's
// summary with its total, and the print button of the ticked payments.
class DailyPaymentsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit DailyPaymentsSheet(AppContext& context, QWidget* parent = nullptr);

    DailyPaymentsState& state() const { return *m_state; }
    SelectAllChip* selectAll() const { return m_selectAll; }
    QPushButton* dayChip() const { return m_dayChip; }
    ListPrintButton* printButton() const { return m_print; }
    QList<DailyPaymentCard*> cards() const;
    // The summary's total, "" while there is no summary.
    QString shownTotal() const;

    // The day chooser, then the chosen day's payments.
    QCoro::Task<> chooseDay();
    // The preview of the ticked payments' report.
    QCoro::Task<> print();

private:
    void render();
    void renderList();
    QWidget* buildSummary();

    AppContext& m_context;
    DailyPaymentsState* m_state;
    SelectAllChip* m_selectAll;
    QPushButton* m_dayChip;
    ListPrintButton* m_print;
    QWidget* m_column;
    QVBoxLayout* m_rows;
    QLabel* m_total = nullptr;
    QHash<QString, DailyPaymentCard*> m_cards;
    int m_shownRevision = -1;
};

} // namespace velto::home
