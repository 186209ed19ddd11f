#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"
#include "debtbooks/DebtCustomerPicker.h"
#include "debtbooks/DebtPageRules.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// What the edit sheet holds when "حفظ التعديلات" is pressed.
struct PageEditDraft
{
    std::optional<QString> customerId;
    QString customerName;
    QString numberText;
    QString nameText;
    QString creditLimitText;
    QDate dueDate;
};

// One page's facts, the payments received on it and the edit of its customer, number, name,
// credit limit and due date. The page row is the one the pages list gave; an edit writes into it.
class DebtPageDetailsState : public QObject
{
    Q_OBJECT
public:
    DebtPageDetailsState(AppContext& context, RowMap page, QObject* parent = nullptr);

    const RowMap& page() const { return m_page; }
    const RowList& payments() const { return m_payments; }
    bool isLoading() const { return m_loading; }
    bool numberingBusy() const { return m_numberingBusy; }
    DebtCustomerPicker& customerPicker() { return *m_picker; }

    // The page's payments of the signed-in merchant, newest first; a failure leaves none.
    QCoro::Task<void> loadDebtPagePayments();
    // The customers for the picker, read once per details screen with the merchant signed in now;
    // false when nobody is signed in (the picker then stays shut).
    QCoro::Task<bool> loadCustomersForPicker();
    // The text for the number field: one past the book's highest number, this page's own counted
    // too; nothing when it could not be worked out.
    QCoro::Task<std::optional<QString>> nextDebtPageNumber();

    // The values the edit sheet opens with, taken afresh from the page row.
    PageEditDraft editDraft() const;

    enum class UpdateOutcome
    {
        Saved,
        Incomplete,     // no customer, number 0 or unreadable, or an empty name
        BadCreditLimit, // a limit that does not read as a number
        NoUser,
        NumberTaken, // another page of the book has the number
        CheckFailed,
        Failed,
        Busy,
    };
    // Checks and writes the edit; on success the page row holds the saved values (`applyPageEdit`).
    QCoro::Task<UpdateOutcome> updateDebtPage(PageEditDraft draft);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    // The page row after a saved edit, for the list that opened the screen.
    void pageEdited(const velto::RowMap& page);

private:
    AppContext& m_context;
    RowMap m_page;
    RowList m_payments;
    bool m_loading = true;
    bool m_numberingBusy = false;
    bool m_saving = false;
    DebtCustomerPicker* m_picker;
};

} // namespace velto::debtbooks
