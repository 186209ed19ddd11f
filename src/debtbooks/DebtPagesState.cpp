/*
 * Keeps the pages of one book for the signed-in merchant and carries out the reads and writes on
 * them. loadDebtPages has to run first: it alone sets m_userId, and until then numbering, naming,
 * adding and deleting give up early. The load, the search and the filter each rebuild m_shown from
 * m_all and emit changed, so whichever ran last decides what is listed. Coroutines that use the
 * object after a wait hold a ResumeGuard and leave once it reports gone, because the object can be
 * destroyed meanwhile. A successful insert or delete is followed by a full reload instead of a
 * patch to the lists.
 */
#include "debtbooks/DebtPagesState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"

namespace velto::debtbooks {

namespace {

const QString Pages = QStringLiteral("debt_pages");

// Keeps the order of the input, so the shown list stays newest first like the query that filled
// it.
RowList notCompleted(const RowList& pages)
{
    RowList out;
    for (const RowMap& p : pages)
        if (!isCompletedDebtPage(p))
            out.append(p);
    return out;
}

} // namespace

// The texts are taken by value because the coroutine needs them after its caller's arguments may
// be gone; `backend` is a reference and must outlive the wait.
QCoro::Task<std::optional<QString>> nextPageNumberInBook(BackendClient& backend, QString userId,
                                                         QString bookId)
{
    // Sorting downwards with nulls last puts the highest number in the single row asked for; a
    // page without a number cannot hide it. With 3, 7 and null stored, the row holds 7 and the
    // result is "8".
    QueryBuilder request = backend.from(Pages);
    request.select(QStringLiteral("page_number"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("book_id"), bookId)
        .order(QStringLiteral("page_number"), SortOrder::Desc, Nulls::Last)
        .limit(1);
    const Result<RowList> rows = co_await request.execute();
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ خطأ في جلب الترقيم التلقائي: ") + rows.error().toString());
        co_return std::nullopt;
    }
    // Stays empty for a book without pages, which is a valid answer and differs from the failed
    // read above.
    std::optional<qint64> highest;
    if (!rows->isEmpty())
        highest = parsePageNumber(rows->first().text(QStringLiteral("page_number")));
    co_return QString::number(nextPageNumberAfter(highest));
}

// The picker is a child of this object, so Qt deletes it along with the state. Nothing is read
// from the store here; the first load has to be started by the caller.
DebtPagesState::DebtPagesState(AppContext& context, QString bookId, QObject* parent)
    : QObject(parent), m_context(context), m_bookId(std::move(bookId)),
      m_defaultDueDate(debtbooks::defaultDueDate(context.clock.today())),
      m_picker(new DebtCustomerPicker(this))
{}

QCoro::Task<void> DebtPagesState::loadDebtPages()
{
    // Made before the first wait, so that it can tell afterwards whether this object still exists.
    const ResumeGuard guard(this);
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid)
        co_return;
    // Stored before the query, so adding a page still works when this load fails.
    m_userId = uid;
    const QList<Filter> filters = ownedAnd(*uid, "book_id", FilterOp::Eq, m_bookId);
    // The customer, the entry amounts and the payment amounts come nested in each page row, so the
    // totals are worked out below without further queries.
    const auto rows = co_await loadAllPages(
        m_context.backend, Pages,
        QStringLiteral("id, book_id, page_number, page_name, credit_limit, due_date, created_at, client_id, "
                       "customers:client_id(id, cust_name), entries:debt_entries(amount), "
                       "payments:debt_payments(amount_paid)"),
        filters, QStringLiteral("created_at"), SortOrder::Desc);
    if (guard.gone())
        co_return;
    // Cleared before the result is looked at; otherwise a failed load would leave the loading view
    // up for good.
    m_loading = false;
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء تحميل الصفحات: ") + rows.error().toString());
        emit changed();
        co_return;
    }
    diag::log(QStringLiteral("📄 Pages Response: ") + QString::number(rows->size()) + QStringLiteral(" rows"));
    // Built aside and moved in when complete, so m_all goes from the old list to the new one in a
    // single step.
    RowList pages;
    pages.reserve(rows->size());
    for (const RowMap& r : *rows)
        pages.append(withPageTotals(r));
    m_all = std::move(pages);
    m_shown = notCompleted(m_all);
    emit changed();
}

// loadDebtPages clears the flag again, on success and on failure alike.
QCoro::Task<void> DebtPagesState::reloadWithLoadingView()
{
    m_loading = true;
    emit changed();
    co_await loadDebtPages();
}

// m_all and m_shown hold separate copies of a row, so both are updated. Membership is not checked
// again: a page that no longer fits the filter stays listed until the next search, filter or load.
void DebtPagesState::replacePage(const RowMap& page)
{
    const QString id = page.text(QStringLiteral("id"));
    for (RowList* list : {&m_all, &m_shown})
        for (RowMap& row : *list)
            if (row.text(QStringLiteral("id")) == id)
                row = page;
    emit changed();
}

void DebtPagesState::searchDebtPages(const QString& typed)
{
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    m_shown = debtbooks::searchDebtPages(m_all, m_searchKey, typed);
    emit changed();
}

void DebtPagesState::setSearchKey(const QString& key)
{
    m_searchKey = key;
    m_searchHint = pageSearchHint(key);
    emit changed();
}

void DebtPagesState::setFilter(DebtPageFilter filter)
{
    m_filter = filter;
    // Read once, so that all pages are judged against the same moment.
    const QDateTime now = m_context.clock.now();
    m_shown.clear();
    for (const RowMap& p : std::as_const(m_all))
        if (pagePassesFilter(p, filter, now))
            m_shown.append(p);
    emit changed();
}

QCoro::Task<void> DebtPagesState::loadCustomersForPicker()
{
    if (m_userId)
        co_await m_picker->load(m_context, *m_userId);
}

// A call made while another is running returns nothing at once, just as a failure does;
// numberingBusy() tells the two apart.
QCoro::Task<std::optional<QString>> DebtPagesState::nextDebtPageNumber()
{
    if (m_numberingBusy || !m_userId)
        co_return std::nullopt;
    const ResumeGuard guard(this);
    m_numberingBusy = true;
    emit changed();
    const std::optional<QString> next = co_await nextPageNumberInBook(m_context.backend, *m_userId, m_bookId);
    if (guard.gone())
        co_return std::nullopt;
    m_numberingBusy = false;
    emit changed();
    co_return next;
}

// Only ids are read, since the name depends on how many pages the book has: 12 rows lead to
// autoPageName(12). The rows are counted as stored, settled pages included.
QCoro::Task<std::optional<QString>> DebtPagesState::autoDebtPageName()
{
    if (m_namingBusy || !m_userId)
        co_return std::nullopt;
    const ResumeGuard guard(this);
    m_namingBusy = true;
    emit changed();
    const QList<Filter> filters = ownedAnd(*m_userId, "book_id", FilterOp::Eq, m_bookId);
    const auto rows = co_await loadAllPages(m_context.backend, Pages, QStringLiteral("id"), filters,
                                            QStringLiteral("created_at"), SortOrder::Asc);
    if (guard.gone())
        co_return std::nullopt;
    m_namingBusy = false;
    emit changed();
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء جلب الاسم التلقائي: ") + rows.error().toString());
        co_return std::nullopt;
    }
    co_return autoPageName(int(rows->size()));
}

// The typed fields are checked before anything is asked of the store, then the number is looked
// up, then the row is inserted.
QCoro::Task<DebtPagesState::AddOutcome> DebtPagesState::addDebtPage(DebtPageDraft draft)
{
    // An unreadable number comes back as 0 and is refused with the empty fields; a name of spaces
    // alone is trimmed to nothing and refused too.
    const qint64 number = parsePageNumber(draft.numberText);
    const QString name = draft.nameText.trimmed();
    if (!draft.customerId || draft.customerId->isEmpty() || number == 0 || name.isEmpty()) {
        emit notice(Notice::failure(QStringLiteral("يرجى تعبئة جميع الحقول المطلوبة")).lasting(2));
        co_return AddOutcome::Incomplete;
    }
    // "1,500" is one thousand five hundred, not nothing; a text that is no number at all is
    // refused rather than saved as "no limit".
    const std::optional<double> limit = parseCreditLimit(draft.creditLimitText);
    if (!limit) {
        emit notice(Notice::failure(QStringLiteral("السقف المالي غير صالح، أدخل رقمًا صحيحًا")));
        co_return AddOutcome::BadCreditLimit;
    }
    // A second press during a running save ends here without a notice, so one draft is not
    // inserted twice.
    if (m_saving)
        co_return AddOutcome::CheckFailed;
    const ResumeGuard guard(this);
    if (!m_userId) {
        diag::log(QStringLiteral("❌ خطأ أثناء فحص رقم الصفحة: no signed-in merchant"));
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء التحقق من رقم الصفحة")));
        co_return AddOutcome::CheckFailed;
    }
    // From here on, each exit with the object still alive must clear this flag, or no further page
    // could be saved.
    m_saving = true;
    const QString uid = *m_userId;
    const auto taken = co_await m_context.backend.from(Pages)
                           .select(QStringLiteral("id"))
                           .eq(QStringLiteral("user_id"), uid)
                           .eq(QStringLiteral("book_id"), m_bookId)
                           .eq(QStringLiteral("page_number"), number)
                           .limit(1)
                           .execute();
    if (guard.gone())
        co_return AddOutcome::CheckFailed;
    if (!taken.ok()) {
        m_saving = false;
        diag::log(QStringLiteral("❌ خطأ أثناء فحص رقم الصفحة: ") + taken.error().toString());
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء التحقق من رقم الصفحة")));
        co_return AddOutcome::CheckFailed;
    }
    // No notice is sent for a taken number; the outcome alone tells the caller.
    if (!taken->isEmpty()) {
        m_saving = false;
        co_return AddOutcome::NumberTaken;
    }
    RowMap row;
    row.insert(QStringLiteral("book_id"), m_bookId);
    row.insert(QStringLiteral("user_id"), uid);
    row.insert(QStringLiteral("client_id"), *draft.customerId);
    row.insert(QStringLiteral("page_number"), number);
    row.insert(QStringLiteral("page_name"), name);
    row.insert(QStringLiteral("credit_limit"), *limit);
    // A calendar day, as the edit writes it and as the overview and the due lists compare it.
    row.insert(QStringLiteral("due_date"), draft.dueDate.toString(Qt::ISODate));
    const auto written = co_await m_context.backend.from(Pages).insert(row).execute();
    // The insert has already been decided, so its real outcome is returned even though no member
    // may be touched any more.
    if (guard.gone())
        co_return written.ok() ? AddOutcome::Saved : AddOutcome::InsertFailed;
    m_saving = false;
    if (!written.ok()) {
        // Another device may have taken the number since the check: the store holds one per book.
        if (written.error().code == errc::UniqueViolation)
            co_return AddOutcome::NumberTaken;
        diag::log(QStringLiteral("❌ خطأ أثناء إضافة الصفحة: ") + written.error().toString());
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء إضافة الصفحة")));
        co_return AddOutcome::InsertFailed;
    }
    co_await loadDebtPages();
    if (guard.gone())
        co_return AddOutcome::Saved;
    emit notice(Notice::success(QStringLiteral("تم إضافة الصفحة بنجاح")).lasting(3));
    co_return AddOutcome::Saved;
}

// Reads "remaining", which is not a column the load selects, so pass a row from the lists, where
// withPageTotals has been applied.
std::optional<Notice> DebtPagesState::requestDebtPageDeletion(const RowMap& page) const
{
    if (isMoneyAboveZero(debtAmount(page.value(QStringLiteral("remaining")))))
        return Notice::failure(QStringLiteral("لا يمكن حذف الصفحة، يوجد مبلغ متبقي"));
    return std::nullopt;
}

// Takes a copy because the reload replaces both lists, and a reference into them would dangle. The
// debt check is not repeated here; callers ask requestDebtPageDeletion first.
QCoro::Task<bool> DebtPagesState::deleteDebtPage(RowMap page)
{
    const ResumeGuard guard(this);
    if (!m_userId)
        co_return false;
    const auto deleted = co_await m_context.backend.from(Pages)
                             .remove()
                             .eq(QStringLiteral("id"), page.text(QStringLiteral("id")))
                             .eq(QStringLiteral("user_id"), *m_userId)
                             .execute();
    if (guard.gone())
        co_return deleted.ok();
    if (!deleted.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء حذف الصفحة: ") + deleted.error().toString());
        // A check violation is the store's own refusal and gets the same words as
        // requestDebtPageDeletion, for instance when the listed totals are out of date.
        emit notice(Notice::failure(deleted.error().code == errc::CheckViolation
                                        ? QStringLiteral("لا يمكن حذف الصفحة، يوجد مبلغ متبقي")
                                        : QStringLiteral("حدث خطأ أثناء حذف الصفحة: ") +
                                              debtErrorText(deleted.error())));
        co_return false;
    }
    co_await loadDebtPages();
    if (guard.gone())
        co_return true;
    emit notice(Notice::success(QStringLiteral("تم حذف الصفحة بنجاح")));
    co_return true;
}

} // namespace velto::debtbooks
