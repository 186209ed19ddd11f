/*
 * Reads the merchant's accounts, narrows them to the chosen kind and name search, and deletes
 * single accounts. A load first fetches the installment counts and then all account rows; changing
 * the search or the kind runs the whole load again, as the narrowing happens there. Deletion asks
 * for confirmation, lets the store decide, and on success corrects the rows and totals in memory
 * without a reload. Coroutines check a guard after each wait, because the object may have been
 * destroyed meanwhile, and report through the `changed` and `notice` signals.
 */
#include "customers/CustomersState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "customers/CustomerRecord.h"

namespace velto::customers {

namespace {

constexpr int kShortNameLength = 20;

const QString kName = QStringLiteral("cust_name");
const QString kType = QStringLiteral("type");
const QString kId = QStringLiteral("id");
const QString kUserId = QStringLiteral("user_id");

// The tables whose rows name an account, the column that names it and how the refusal calls them.
struct Referrer
{
    QString table;
    QString column;
    QString label;
};

// `explainRefusedDeletion` checks the tables in this order and lists the labels in the same order.
// A table added here must also have `id` and `user_id` columns, which that query uses.
const QList<Referrer>& referrers()
{
    static const QList<Referrer> list{
        {QStringLiteral("installments"), QStringLiteral("customer_id"), QStringLiteral("أقساط")},
        {QStringLiteral("payments"), QStringLiteral("customer_id"), QStringLiteral("دفعات")},
        {QStringLiteral("debt_pages"), QStringLiteral("client_id"), QStringLiteral("صفحات في دفتر الديون")},
        {QStringLiteral("debt_entries"), QStringLiteral("client_id"), QStringLiteral("قيود ديون")},
        {QStringLiteral("debt_payments"), QStringLiteral("client_id"), QStringLiteral("تسديدات ديون")},
    };
    return list;
}

} // namespace

QString accountKindLabel(IdentityKind kind)
{
    return kind == IdentityKind::Customer ? kCustomerAccount : kSupplierAccount;
}

bool passesNameSearch(const RowMap& row, const QString& search)
{
    // A row without a name passes every search, so it stays listed whatever is typed. Otherwise
    // the text may stand anywhere in the name, with upper and lower case kept distinct.
    const QVariant name = row.value(kName);
    return name.isNull() || name.toString().contains(search);
}

QString shortCustomerName(const QVariant& name)
{
    if (name.isNull())
        return QString();
    const QString text = name.toString();
    // A name of exactly 20 characters stays whole; one of 21 becomes its first 20 plus three dots,
    // 23 in all.
    if (text.size() <= kShortNameLength)
        return text;
    return text.left(kShortNameLength) + QStringLiteral("...");
}

CustomersState::CustomersState(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

QString CustomersState::title() const
{
    return QStringLiteral("إدارة ") +
           (m_kind == IdentityKind::Customer ? QStringLiteral("العملاء") : QStringLiteral("الموردين"));
}

QString CustomersState::emptyText() const
{
    return QStringLiteral("لا يوجد ") +
           (m_kind == IdentityKind::Customer ? QStringLiteral("عملاء") : QStringLiteral("موردين"));
}

QString CustomersState::customerChipText() const
{
    return QStringLiteral("حسابات العملاء (%1)").arg(m_customerCount);
}

QString CustomersState::supplierChipText() const
{
    return QStringLiteral("حسابات الموردين (%1)").arg(m_supplierCount);
}

QCoro::Task<> CustomersState::load()
{
    const ResumeGuard guard(this);
    m_loading = true;
    emit changed();

    BackendClient& backend = m_context.backend;
    PreferenceStore& prefs = m_context.prefs;
    // The counts arrive into a map of this load's own; the state may be gone by then.
    QHash<QString, int> counts = m_installments;
    const Status counted = co_await countInstallmentsPerCustomer(backend, prefs, counts);
    if (guard.gone())
        co_return;
    if (!counted.ok()) {
        // Without the counts a card could offer to delete an account that has contracts.
        diag::log(QStringLiteral("❌ فشل في تحميل عدد الأقساط: ") + counted.error().toString());
        // The former rows and counts stay in place, so the screen goes back to what it showed
        // before this load.
        m_loading = false;
        emit notice(Notice::failure(QStringLiteral("❌ تعذر تحميل عدد الأقساط، حاول مرة أخرى")));
        emit changed();
        co_return;
    }
    // Published before the accounts are read, so the new counts stay even if that second read
    // fails.
    m_installments = std::move(counts);

    const std::optional<QString> userId = storedUserId(prefs);
    if (!userId)
        co_return;

    QList<Filter> filters{Filter{kUserId, FilterOp::Eq, *userId}};
    const Result<RowList> rows = co_await loadAllPages(backend, QStringLiteral("customers"),
                                                       customerListColumns(), std::move(filters));
    if (guard.gone())
        co_return;
    // Cleared before the result is examined, so success and failure both leave the loading view.
    m_loading = false;
    // A failed read keeps the previous rows and totals; it is logged but raises no notice.
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ فشل في تحميل العملاء: ") + rows.error().toString());
        emit changed();
        co_return;
    }

    int customers = 0;
    int suppliers = 0;
    RowList shown;
    // Kind and search are read only now, after the waits, so a change made during the reads is
    // respected.
    const QString current = accountKindLabel(m_kind);
    // The totals ignore the search and the chosen kind: with 5 customers, 2 suppliers and a search
    // matching one customer, the chips say 5 and 2 while one card is shown. A row whose type is
    // null or neither label is not counted and not shown.
    for (const RowMap& row : *rows) {
        const QVariant type = row.value(kType);
        const QString typeText = type.isNull() ? QString() : type.toString();
        if (typeText == kCustomerAccount)
            ++customers;
        else if (typeText == kSupplierAccount)
            ++suppliers;
        if (!type.isNull() && typeText == current && passesNameSearch(row, m_search))
            shown.append(row);
    }
    m_customerCount = customers;
    m_supplierCount = suppliers;
    m_shown = std::move(shown);
    emit changed();
}

void CustomersState::setSearchText(const QString& text)
{
    // Unchanged text must not cost another full read of the store.
    if (text == m_search)
        return;
    m_search = text;
    load();
}

void CustomersState::selectType(IdentityKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit changed();
    load();
}

// Nothing means either that attachments are already open or that nobody is signed in. The flag is
// raised only when a user id is handed out, so a refused call needs no `endAttachments`.
std::optional<QString> CustomersState::beginAttachments()
{
    if (m_attachmentsOpen)
        return std::nullopt;
    std::optional<QString> userId = storedUserId(m_context.prefs);
    if (userId)
        m_attachmentsOpen = true;
    return userId;
}

// Row and count are copies, so the account being deleted stays the one clicked even if its card is
// bound to another row while the dialog is open.
QCoro::Task<> CustomersState::deleteCustomer(RowMap row, int installmentCount)
{
    const ResumeGuard guard(this);
    // A known count spares the merchant the dialog. It may be out of date, so the store's foreign
    // key check further down still has the last word.
    if (installmentCount > 0) {
        emit notice(Notice::failure(QStringLiteral("❌ لا يمكن حذف الحساب لأنه مرتبط بأقساط")));
        co_return;
    }
    // The local copy keeps the callback alive during the wait, even if the state is destroyed.
    const Confirm confirm = m_confirm;
    if (!confirm)
        co_return;
    const bool yes = co_await confirm();
    if (guard.gone() || !yes)
        co_return;

    const QString id = row.text(kId);
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        emit notice(Notice::failure(QStringLiteral("❌ تعذر حذف الحساب: لم يتم تسجيل الدخول")));
        co_return;
    }
    QueryBuilder request = m_context.backend.from(QStringLiteral("customers"));
    // Matching on the user id as well limits the deletion to this merchant's accounts. Selecting
    // the id asks for the removed rows back, which is how a deletion that matched nothing is told
    // apart from a real one.
    request.remove().eq(kId, id).eq(kUserId, *userId).select(kId);
    const Result<RowList> deleted = co_await request.execute();
    if (guard.gone())
        co_return;
    if (!deleted.ok()) {
        diag::log(QStringLiteral("❌ فشل في حذف الحساب: ") + deleted.error().toString());
        // Only a foreign key refusal is worth looking into; other errors get the general retry
        // message.
        if (deleted.error().code == errc::ForeignKeyViolation)
            co_await explainRefusedDeletion(id, *userId);
        else
            emit notice(Notice::failure(QStringLiteral("❌ تعذر حذف الحساب، حاول مرة أخرى")));
        co_return;
    }
    if (deleted->isEmpty()) {
        emit notice(Notice::failure(QStringLiteral("❌ لم يتم العثور على الحساب، لم يُحذف شيء")));
        co_return;
    }
    // Removed by id, not by position, because a load may have replaced the rows while the dialog
    // or the request was pending.
    m_shown.removeIf([&id](const RowMap& r) { return r.text(kId) == id; });
    // The chips count what the merchant now has.
    const QString type = row.text(kType);
    // The total follows the deleted row's own type, not the kind now selected, which may have
    // changed since. It never drops below 0.
    if (type == kCustomerAccount)
        m_customerCount = std::max(0, m_customerCount - 1);
    else if (type == kSupplierAccount)
        m_supplierCount = std::max(0, m_supplierCount - 1);
    emit changed();
}

// The store refused the deletion because rows still name the account; one look per table finds
// which kinds of rows, so the message can say what keeps it.
QCoro::Task<> CustomersState::explainRefusedDeletion(QString customerId, QString userId)
{
    const ResumeGuard guard(this);
    BackendClient& backend = m_context.backend;
    QStringList found;
    for (const Referrer& referrer : referrers()) {
        QueryBuilder request = backend.from(referrer.table);
        // One row is enough to prove that the table refers to the account.
        request.select(kId).eq(referrer.column, customerId).eq(kUserId, userId).limit(1);
        const Result<RowList> rows = co_await request.execute();
        if (guard.gone())
            co_return;
        // A lookup that fails is passed over, so the message names only what was actually found.
        if (rows.ok() && !rows->isEmpty())
            found.append(referrer.label);
    }
    // With installments and payments found, the text ends in those two labels joined by an Arabic
    // comma; with none found it speaks of other data in general.
    const QString text = found.isEmpty() ? QStringLiteral("❌ لا يمكن حذف الحساب لأنه مرتبط ببيانات أخرى")
                                         : QStringLiteral("❌ لا يمكن حذف الحساب لأنه مرتبط بـ") +
                                               found.join(QStringLiteral("، "));
    emit notice(Notice::failure(text));
}

} // namespace velto::customers
