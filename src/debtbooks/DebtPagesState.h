#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtCustomerPicker.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
class BackendClient;
} // namespace velto

namespace velto::debtbooks {

// What the add-page sheet hands over when "حفظ الصفحة" is pressed.
struct DebtPageDraft
{
    std::optional<QString> customerId;
    QString numberText;
    QString nameText;
    QString creditLimitText;
    QDate dueDate;
};

// The pages of one book with their totals, searched and filtered; the customers a new page can
// name; the automatic number and name, adding a page and the guarded deletion of one.
class DebtPagesState : public QObject
{
    Q_OBJECT
public:
    DebtPagesState(AppContext& context, QString bookId, QObject* parent = nullptr);

    const QString& bookId() const { return m_bookId; }
    bool isLoading() const { return m_loading; }
    const RowList& allPages() const { return m_all; }
    const RowList& shownPages() const { return m_shown; }
    DebtPageFilter filter() const { return m_filter; }
    const QString& searchKey() const { return m_searchKey; }
    const QString& searchHint() const { return m_searchHint; }
    const std::optional<QString>& userId() const { return m_userId; }
    // Fixed when the screen opens: every new page of this screen starts from it.
    QDate defaultDueDate() const { return m_defaultDueDate; }

    // Every page of the book with its customer and the amounts of its items and payments, read
    // page by page; then the pages that are not settled are shown (neither the filter nor the
    // search text is applied again). Without a signed-in merchant nothing happens and the loading
    // view stays; a failure keeps the lists.
    QCoro::Task<void> loadDebtPages();
    // The loading view until the reload ends (back from the page's details).
    QCoro::Task<void> reloadWithLoadingView();
    // A page edited on its details screen: the list holds the saved values at once.
    void replacePage(const RowMap& page);

    // Each change of the search text searches all pages (the filter is not combined).
    void searchDebtPages(const QString& typed);
    // The key takes effect with the next change of the text.
    void setSearchKey(const QString& key);
    // Shows all pages that pass `filter` (the search text is not combined).
    void setFilter(DebtPageFilter filter);

    // ---- the customer picker ----
    DebtCustomerPicker& customerPicker() { return *m_picker; }
    // Loads the merchant's customers (newest first, page by page) while none are loaded yet.
    QCoro::Task<void> loadCustomersForPicker();

    // ---- automatic values ----
    bool numberingBusy() const { return m_numberingBusy; }
    bool namingBusy() const { return m_namingBusy; }
    // The text for the number field, or nothing when it could not be worked out.
    QCoro::Task<std::optional<QString>> nextDebtPageNumber();
    // The text for the name field, or nothing when it could not be worked out.
    QCoro::Task<std::optional<QString>> autoDebtPageName();

    enum class AddOutcome
    {
        Saved,
        Incomplete,     // no customer, number 0 or unreadable, or an empty name
        BadCreditLimit, // a limit that does not read as a number
        NumberTaken,    // another page of the book has the number
        CheckFailed,
        InsertFailed,
    };
    QCoro::Task<AddOutcome> addDebtPage(DebtPageDraft draft);

    // Why the page may not be deleted (it still owes money), or nothing when it may.
    std::optional<Notice> requestDebtPageDeletion(const RowMap& page) const;
    // Deletes the page (its items and payments go with it in the store) and reloads.
    QCoro::Task<bool> deleteDebtPage(RowMap page);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    QString m_bookId;
    bool m_loading = true;
    RowList m_all;
    RowList m_shown;
    DebtPageFilter m_filter = DebtPageFilter::All;
    QString m_searchKey = QStringLiteral("client_name");
    QString m_searchHint = QStringLiteral("ابحث باسم الزبون ...");
    std::optional<QString> m_userId;
    QDate m_defaultDueDate;
    DebtCustomerPicker* m_picker;
    bool m_numberingBusy = false;
    bool m_namingBusy = false;
    bool m_saving = false;
};

// The number a further page of `bookId` takes: one past the merchant's highest there (1 in a book
// without numbers); nothing when the store could not say, which is logged.
QCoro::Task<std::optional<QString>> nextPageNumberInBook(BackendClient& backend, QString userId,
                                                         QString bookId);

} // namespace velto::debtbooks
