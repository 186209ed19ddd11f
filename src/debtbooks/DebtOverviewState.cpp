/*
 * Loads the merchant's debt figures for today and tells the screen when they change.
 * loadDebtOverview runs its reads one after another into a local Figures, skipping the rest after
 * the first failure, and publishes the result in one step at the end. Listeners get a single
 * changed signal and read the members through the getters. The static helpers turn a width or an
 * amount into layout values and touch no state.
 */
#include "debtbooks/DebtOverviewState.h"

#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"

#include <algorithm>

namespace velto::debtbooks {

DebtOverviewState::DebtOverviewState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

void DebtOverviewState::toggleShowAmount()
{
    m_showAmount = !m_showAmount;
    emit changed();
}

DebtOverviewState::Grid DebtOverviewState::overviewGrid(int width)
{
    if (width > 1100)
        return {4, 1.4};
    if (width > 700)
        return {3, 1.3};
    return {2, 1.2};
}

// 250,000 gives 0.25; 2,500,000 is held at 1 and a negative sum at 0.
double DebtOverviewState::receivedShare(double paidToday)
{
    return std::clamp(paidToday / 1'000'000.0, 0.0, 1.0);
}

QCoro::Task<void> DebtOverviewState::loadDebtOverview()
{
    // The object may be destroyed while a read is pending, so gone() is asked after every wait,
    // before members are touched.
    const ResumeGuard guard(this);
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid) {
        m_loading = false;
        m_error = QStringLiteral("لم يتم العثور على مستخدم حالي.");
        emit changed();
        co_return;
    }
    m_userId = uid;
    BackendClient& backend = m_context.backend;
    // Taken once before the first read, so all the reads use the same day even if midnight passes
    // between them.
    const QString today = m_context.clock.today().toString(Qt::ISODate);
    const QList<Filter> owner = ownedBy(*uid);
    const QString created = QStringLiteral("created_at");

    // The first error stays here and makes each later read skip itself; f is dropped in that case.
    std::optional<Error> failure;
    Figures f;
    const auto books = co_await loadAllPages(backend, QStringLiteral("debt_books"), QStringLiteral("id"),
                                             owner, created, SortOrder::Asc);
    if (guard.gone())
        co_return;
    if (!books.ok())
        failure = books.error();
    else
        f.books = int(books->size());
    if (!failure) {
        const auto pages = co_await loadAllPages(backend, QStringLiteral("debt_pages"), QStringLiteral("id"),
                                                 owner, created, SortOrder::Asc);
        if (guard.gone())
            co_return;
        if (!pages.ok())
            failure = pages.error();
        else
            f.pages = int(pages->size());
    }
    if (!failure) {
        // Payments are picked by payment_date, not by created_at, which only sets the order of the
        // rows.
        const QList<Filter> filters = ownedAnd(*uid, "payment_date", FilterOp::Eq, today);
        const auto paid =
            co_await loadAllPages(backend, QStringLiteral("debt_payments"), QStringLiteral("amount_paid"),
                                  filters, created, SortOrder::Asc);
        if (guard.gone())
            co_return;
        if (!paid.ok())
            failure = paid.error();
        else
            for (const RowMap& r : *paid)
                f.paidToday += debtAmount(r.value(QStringLiteral("amount_paid")));
    }
    if (!failure) {
        const QList<Filter> filters = ownedAnd(*uid, "due_date", FilterOp::Eq, today);
        const auto due = co_await loadAllPages(backend, QStringLiteral("debt_pages"),
                                               QStringLiteral("id, page_name, due_date"), filters, created,
                                               SortOrder::Asc);
        if (guard.gone())
            co_return;
        if (!due.ok())
            failure = due.error();
        else
            f.dueToday = int(due->size());
    }
    if (!failure) {
        // Strictly before today, so a page due today is not counted as overdue too.
        const QList<Filter> filters = ownedAnd(*uid, "due_date", FilterOp::Lt, today);
        // The entries and payments come nested in each page for withPageTotals to work from; a
        // page past its date counts only when the resulting remaining amount is above zero.
        const auto late = co_await loadAllPages(
            backend, QStringLiteral("debt_pages"),
            QStringLiteral("id, due_date, entries:debt_entries(amount), payments:debt_payments(amount_paid)"),
            filters, created, SortOrder::Asc);
        if (guard.gone())
            co_return;
        if (!late.ok())
            failure = late.error();
        else
            for (const RowMap& page : *late)
                if (isMoneyAboveZero(debtAmount(withPageTotals(page).value(QStringLiteral("remaining")))))
                    ++f.overdue;
    }
    // Cleared on success and failure alike and not set again by a reload, so the placeholder
    // belongs to the first load.
    m_loading = false;
    if (failure) {
        diag::log(QStringLiteral("❌ خطأ أثناء تحميل نظرة الديون: ") + failure->toString());
        m_error = QStringLiteral("حدث خطأ أثناء تحميل البيانات: ") + debtErrorText(*failure);
        emit changed();
        co_return;
    }
    // Replaced as a whole, so no reader sees new and old figures mixed.
    m_figures = f;
    m_error.reset();
    emit changed();
}

} // namespace velto::debtbooks
