#pragma once

#include "accounts/PaymentFilters.h"

#include <QList>
#include <QWidget>

class QPushButton;

namespace velto::ui {
struct SheetOptions;
}

namespace velto::accounts {

// The period sheet behind "التصفية": every day's payments, today's or the current month's, with
// the counts of the loaded rows when it opened. A choice is reported once and closes the sheet.
class PaymentsFilterSheet : public QWidget
{
    Q_OBJECT
public:
    PaymentsFilterSheet(PeriodCounts counts, int current, QWidget* parent = nullptr);

    static QString entryText(int paymentPeriod, PeriodCounts counts);
    QPushButton* entry(int paymentPeriod) const { return m_entries.value(paymentPeriod); }
    // Dragged between 30 % and 90 % of the window's height, opening at 60 %.
    static ui::SheetOptions sheetOptions();

signals:
    void periodChosen(int paymentPeriod);

private:
    QPushButton* makeEntry(int paymentPeriod, const QString& icon, const QString& text, bool marked);
    void choose(int paymentPeriod);

    QList<QPushButton*> m_entries;
    bool m_chosen = false;
};

} // namespace velto::accounts
