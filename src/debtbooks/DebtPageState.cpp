/*
 * Loads, adds and deletes the items of one debt page and keeps their running total. Each operation
 * is a coroutine that sends a request to the debt_entries table, checks through a ResumeGuard that
 * the object still exists, and only then changes members and emits changed() or notice(). A load
 * replaces the items and the total, an add extends both, and a delete leaves both to a fresh load.
 * loadDebtPageUserId() has to run before the first add, which takes the owner from m_userId.
 */
#include "debtbooks/DebtPageState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"

namespace velto::debtbooks {

namespace {

const QString Entries = QStringLiteral("debt_entries");
// Loading and inserting ask for the same columns, so a row appended after an add has the same
// fields as the loaded ones and can be shown and summed alike.
const QString EntryColumns = QStringLiteral("id, item_name, amount, entry_date");

// Amounts of 1000 and 2500 give 3500; an empty list gives 0.
double sumOfAmounts(const RowList& items)
{
    double sum = 0;
    for (const RowMap& item : items)
        sum += debtAmount(item.value(QStringLiteral("amount")));
    return sum;
}

} // namespace

DebtPageState::DebtPageState(AppContext& context, DebtPageArgs args, QObject* parent)
    : QObject(parent), m_context(context), m_args(std::move(args))
{}

// Emits even when the value is unchanged, and the screen redraws fully on each emit.
void DebtPageState::setSending(bool sending)
{
    m_sending = sending;
    emit changed();
}

void DebtPageState::loadDebtPageUserId()
{
    m_userId = storedUserId(m_context.prefs);
}

QCoro::Task<void> DebtPageState::loadDebtEntries()
{
    const ResumeGuard guard(this);
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    // The store shows a merchant only its own items; the request names the owner as well.
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    // The result starts out as an error, so with no stored user id no request is sent and the code
    // below takes its ordinary failure path, with the loading flag cleared and the failure shown.
    Result<RowList> rows = Error::of(QLatin1StringView("no_user"), QStringLiteral("no signed-in merchant"));
    if (uid) {
        QueryBuilder request = m_context.backend.from(Entries);
        request.select(EntryColumns)
            .eq(QStringLiteral("user_id"), *uid)
            .eq(QStringLiteral("page_id"), m_args.pageId);
        rows = co_await request.execute();
        if (guard.gone())
            co_return;
    }
    m_loading = false;
    if (!rows.ok()) {
        m_loadFailed = true;
        diag::log(QStringLiteral("خطأ أثناء تحميل البيانات: ") + rows.error().toString());
        emit changed();
        co_return;
    }
    // Items and total are replaced together before the signal, so a listener never sees new rows
    // beside an old total. Summing afresh also drops whatever earlier adds had accumulated.
    m_items = *rows;
    m_total = sumOfAmounts(m_items);
    emit changed();
}

QCoro::Task<DebtPageState::AddOutcome> DebtPageState::addDebtEntry(QString itemText, QString priceText,
                                                                   ConfirmLimit confirm)
{
    if (m_adding)
        co_return AddOutcome::Busy;
    const QString item = itemText.trimmed();
    const double price = parseEntryPrice(priceText);
    // Written as a negation so that NaN is refused along with 0 and negative prices. This check
    // comes before m_adding is set, so returning here leaves no flag to clear.
    if (item.isEmpty() || !(price > 0)) {
        emit notice(Notice::failure(QStringLiteral("يرجى إدخال المادة والسعر")));
        co_return AddOutcome::Refused;
    }
    const ResumeGuard guard(this);
    // Set before the first await, so a press made while the limit question is open already gets
    // Busy. Each later return has to clear it, except where the guard says the object is gone and
    // its members must not be touched.
    m_adding = true;
    if (exceedsCreditLimit(m_args.creditLimit, m_total, price)) {
        // With a total of 90 and a price of 20 the question is given 110. If no function was
        // passed, the answer counts as no and nothing is saved.
        const bool goOn = confirm ? co_await confirm(m_args.creditLimit, m_total + price) : false;
        if (guard.gone())
            co_return AddOutcome::Declined;
        if (!goOn) {
            m_adding = false;
            co_return AddOutcome::Declined;
        }
    }
    Result<RowMap> saved = Error::of(QLatin1StringView("no_user"), QStringLiteral("no signed-in merchant"));
    if (m_userId) {
        RowMap row;
        row.insert(QStringLiteral("client_id"), m_args.clientId);
        row.insert(QStringLiteral("page_id"), m_args.pageId);
        row.insert(QStringLiteral("user_id"), *m_userId);
        row.insert(QStringLiteral("item_name"), item);
        row.insert(QStringLiteral("amount"), price);
        // The local moment of entry as written, without a zone.
        row.insert(QStringLiteral("entry_date"),
                   m_context.clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        row.insert(QStringLiteral("request_key"), m_requestKey.current());
        QueryBuilder request = m_context.backend.from(Entries);
        request.insert(row).select(EntryColumns);
        saved = co_await request.single();
        if (guard.gone())
            co_return saved.ok() ? AddOutcome::Saved : AddOutcome::Failed;
    }
    m_adding = false;
    if (!saved.ok()) {
        diag::log(QStringLiteral("خطأ أثناء إضافة المادة: ") + saved.error().toString());
        // The store refuses a price of 0 or less by itself: the form's own refusal.
        if (saved.error().code == errc::CheckViolation) {
            emit notice(Notice::failure(QStringLiteral("يرجى إدخال المادة والسعر")));
            co_return AddOutcome::Refused;
        }
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء حفظ المادة، حاول مرة أخرى")));
        co_return AddOutcome::Failed;
    }
    m_requestKey.settle();
    // A repeat answers the row stored first, with its own price.
    m_total += saved->contains(QStringLiteral("amount")) ? debtAmount(saved->value(QStringLiteral("amount")))
                                                         : price;
    // The row goes to the end of the list; the load request names no order, so a later load may
    // place it elsewhere.
    m_items.append(*saved);
    emit changed();
    co_return AddOutcome::Saved;
}

// The result tells whether the store accepted the deletion: it stays true when the reload
// afterwards fails, and the number of rows removed is not looked at. Without a stored user id it
// returns false and emits no notice.
QCoro::Task<bool> DebtPageState::deleteDebtEntry(QString entryId)
{
    const ResumeGuard guard(this);
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid)
        co_return false;
    QueryBuilder request = m_context.backend.from(Entries);
    request.remove().eq(QStringLiteral("id"), entryId).eq(QStringLiteral("user_id"), *uid);
    const Result<RowList> deleted = co_await request.execute();
    if (guard.gone())
        co_return deleted.ok();
    if (!deleted.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء حذف المادة: ") + deleted.error().toString());
        emit notice(
            Notice::failure(QStringLiteral("حدث خطأ أثناء حذف المادة: ") + debtErrorText(deleted.error())));
        co_return false;
    }
    // The loading of the items checks its own guard, and nothing below touches a member, so no
    // further check is needed after this await.
    co_await loadDebtEntries();
    co_return true;
}

DebtInvoice DebtPageState::invoice(const QDateTime& moment) const
{
    return DebtInvoice{m_args.pageName, m_args.customerName, m_items, m_total, moment};
}

} // namespace velto::debtbooks
