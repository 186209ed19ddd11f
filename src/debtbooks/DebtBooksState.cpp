/*
 * Reads the merchant's books, pages, items and payments, adds them up per book and keeps two
 * lists: the full one, and the one narrowed by search text and colour. Changing a filter works on
 * memory alone, rebuilding the shown list from the full one. Adding or deleting a book writes to
 * the store and then runs the whole load again, so totals come from a fresh read rather than from
 * edits in place. Coroutines that touch members after a co_await hold a ResumeGuard and leave once
 * it reports the object gone. After a state change `changed` asks views to reread, while `notice`
 * carries the text to show.
 */
#include "debtbooks/DebtBooksState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"

#include <QElapsedTimer>

namespace velto::debtbooks {

QString bookStillOwesText(double owed)
{
    return QStringLiteral("لا يمكن حذف هذا الدفتر، ما زال هناك مبلغ متبقٍ (") + formatDebtAmount(owed) +
           QStringLiteral(" د.ع).");
}

DebtBooksState::DebtBooksState(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

QCoro::Task<void> DebtBooksState::loadDebtBooks()
{
    QElapsedTimer timer;
    timer.start();
    const ResumeGuard guard(this);
    // This early return must clear m_loading itself, because the line that does so for the other
    // paths comes after the reads.
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid) {
        m_loading = false;
        emit changed();
        co_return;
    }
    m_userId = uid;
    BackendClient& backend = m_context.backend;
    // Every book of the merchant is read, so its pages are all the merchant's pages and their items
    // and payments all the merchant's: the owner alone selects them, with no list of ids to send.
    // Each table is read page by page, so a backend's cap on one answer cuts nothing.
    const auto books = co_await loadAllPages(backend, QStringLiteral("debt_books"),
                                             QStringLiteral("id, name, color, note, created_at"),
                                             ownedBy(*uid), QStringLiteral("created_at"), SortOrder::Asc);
    if (guard.gone())
        co_return;
    RowList pages;
    RowList entries;
    RowList payments;
    // `failed` and `failure` carry the first error down the chain: once one read fails, the later
    // blocks are skipped.
    Error failure;
    bool failed = !books.ok();
    if (failed)
        failure = books.error();
    // Without books there can be no pages to add up, so a new merchant costs one query and the
    // totals are worked out from empty lists.
    if (!failed && !books->isEmpty()) {
        const auto p =
            co_await loadAllPages(backend, QStringLiteral("debt_pages"), QStringLiteral("id, book_id"),
                                  ownedBy(*uid), QStringLiteral("created_at"), SortOrder::Asc);
        if (guard.gone())
            co_return;
        failed = !p.ok();
        if (failed)
            failure = p.error();
        else
            pages = *p;
    }
    if (!failed && !pages.isEmpty()) {
        const auto e =
            co_await loadAllPages(backend, QStringLiteral("debt_entries"), QStringLiteral("page_id, amount"),
                                  ownedBy(*uid), QStringLiteral("created_at"), SortOrder::Asc);
        if (guard.gone())
            co_return;
        failed = !e.ok();
        if (failed)
            failure = e.error();
        else
            entries = *e;
    }
    // Payments depend on the pages, not on the items read above, so a page with payments but no
    // items still counts.
    if (!failed && !pages.isEmpty()) {
        const auto pay = co_await loadAllPages(backend, QStringLiteral("debt_payments"),
                                               QStringLiteral("page_id, amount_paid"), ownedBy(*uid),
                                               QStringLiteral("created_at"), SortOrder::Asc);
        if (guard.gone())
            co_return;
        failed = !pay.ok();
        if (failed)
            failure = pay.error();
        else
            payments = *pay;
    }
    // Cleared before the outcome is looked at, so the `changed` of either branch already finds
    // loading over.
    m_loading = false;
    if (failed) {
        diag::log(QStringLiteral("❌ خطأ في تحميل الدفاتر: ") + failure.toString());
        emit changed();
        co_return;
    }
    // Reached only when no read failed. An error in the third read, for instance, keeps the
    // previous books and totals instead of showing books whose payments are absent.
    m_all = withBookTotals(*books, pages, entries, payments);
    applyNarrowing();
    diag::log(QStringLiteral("⏱️ DebtBooksPage loaded in ") + QString::number(timer.elapsed()) +
              QStringLiteral(" ms (") + QString::number(m_all.size()) + QStringLiteral(" دفاتر، ") +
              QString::number(pages.size()) + QStringLiteral(" صفحات)"));
    emit changed();
}

// loadDebtBooks does not raise m_loading itself, so the reloads after an add or a delete leave the
// list in view; this method raises it first and announces it. Nothing touches the object after the
// co_await, so it needs no guard of its own.
QCoro::Task<void> DebtBooksState::reloadAfterBook()
{
    m_loading = true;
    emit changed();
    co_await loadDebtBooks();
}

// Rebuilds m_shown from m_all in the order the books were read. It emits nothing: each caller
// sends `changed` once its own members are settled. Call it after any change to m_all, m_search or
// m_colourFilter, or the shown list goes stale.
void DebtBooksState::applyNarrowing()
{
    m_shown.clear();
    for (const RowMap& book : std::as_const(m_all))
        if (bookMatches(book, m_search, m_colourFilter))
            m_shown.append(book);
}

void DebtBooksState::setSearchText(const QString& text)
{
    // Unchanged text ends here, without a rebuild or a signal.
    if (text == m_search)
        return;
    m_search = text;
    applyNarrowing();
    emit changed();
}

void DebtBooksState::setColourFilter(const std::optional<QString>& colour)
{
    m_colourFilter = colour;
    applyNarrowing();
    emit changed();
}

void DebtBooksState::clearNarrowing()
{
    m_search.clear();
    m_colourFilter.reset();
    applyNarrowing();
    emit changed();
}

QCoro::Task<DebtBooksState::AddOutcome> DebtBooksState::addDebtBook(QString name, QString note,
                                                                    QString colour)
{
    // Trimming comes before the test, so a name of three spaces counts as empty and is refused
    // before the store is asked.
    name = name.trimmed();
    note = note.trimmed();
    if (name.isEmpty()) {
        emit notice(Notice::failure(QStringLiteral("يرجى إدخال اسم الدفتر")));
        co_return AddOutcome::Refused;
    }
    const ResumeGuard guard(this);
    // An add can come before any load has stored the id, so it is looked up in the preferences
    // here.
    if (!m_userId)
        m_userId = storedUserId(m_context.prefs);
    if (!m_userId) {
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء الإضافة: ") +
                                    QStringLiteral("المستخدم غير مسجل دخول")));
        co_return AddOutcome::Failed;
    }
    RowMap row;
    row.insert(QStringLiteral("name"), name);
    row.insert(QStringLiteral("note"), note);
    // The colour is parsed and written back as text, so the stored form is the one
    // storedColourText gives, not whatever the caller passed.
    row.insert(QStringLiteral("color"), storedColourText(parseBookColor(colour)));
    row.insert(QStringLiteral("user_id"), *m_userId);
    const auto written = co_await m_context.backend.from(QStringLiteral("debt_books")).insert(row).execute();
    if (guard.gone())
        co_return AddOutcome::Failed;
    if (!written.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء إضافة الدفتر: ") + written.error().toString());
        emit notice(
            Notice::failure(QStringLiteral("حدث خطأ أثناء الإضافة: ") + debtErrorText(written.error())));
        co_return AddOutcome::Failed;
    }
    // The success notice waits for the reload. If that reload fails it is only logged, and the
    // outcome stays Saved because the row is already written.
    co_await loadDebtBooks();
    if (guard.gone())
        co_return AddOutcome::Saved;
    emit notice(Notice::success(QStringLiteral("تم إضافة الدفتر بنجاح")));
    co_return AddOutcome::Saved;
}

// Judges by the totals in the given row, without asking the store. With owed_total 500 and
// remaining_total 300, the larger figure, 500, is tested and named in the refusal.
std::optional<Notice> DebtBooksState::requestDebtBookDeletion(const RowMap& book) const
{
    // What the pages that still owe add up to: a page overpaid does not hide another's debt.
    const double owed = std::max(debtAmount(book.value(QStringLiteral("owed_total"))),
                                 debtAmount(book.value(QStringLiteral("remaining_total"))));
    if (isMoneyAboveZero(owed))
        return Notice::failure(bookStillOwesText(owed));
    return std::nullopt;
}

// Needs m_userId from an earlier load or add and does not look it up itself. The result tells
// whether the delete statement succeeded; a failed reload afterwards does not change it.
QCoro::Task<bool> DebtBooksState::deleteDebtBook(RowMap book)
{
    const ResumeGuard guard(this);
    if (!m_userId) {
        emit notice(Notice::failure(QStringLiteral("تعذر العثور على المستخدم الحالي")));
        co_return false;
    }
    // One statement: the store takes the pages, their items and their payments with the book, or
    // nothing at all, and refuses while a page still owes (whatever this list last saw).
    const auto deleted = co_await m_context.backend.from(QStringLiteral("debt_books"))
                             .remove()
                             .eq(QStringLiteral("id"), book.text(QStringLiteral("id")))
                             .eq(QStringLiteral("user_id"), *m_userId)
                             .execute();
    // `deleted` lives in the coroutine's frame, so it can still be read when the object is gone;
    // members and signals cannot be used.
    if (guard.gone())
        co_return deleted.ok();
    if (!deleted.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء حذف الدفتر: ") + deleted.error().toString());
        // The store's refusal means that a page still owes although the list may have shown
        // otherwise. The notice names no amount, since the figure held here may be out of date,
        // and the reload brings the totals up to date.
        if (deleted.error().code == errc::CheckViolation) {
            emit notice(Notice::failure(QStringLiteral("لا يمكن حذف هذا الدفتر، ما زال هناك مبلغ متبقٍ.")));
            co_await loadDebtBooks();
        } else {
            emit notice(
                Notice::failure(QStringLiteral("حدث خطأ أثناء الحذف: ") + debtErrorText(deleted.error())));
        }
        co_return false;
    }
    co_await loadDebtBooks();
    if (guard.gone())
        co_return true;
    // The one success told in red: something is gone for good.
    emit notice(Notice::failure(QStringLiteral("تم حذف الدفتر بنجاح")));
    co_return true;
}

} // namespace velto::debtbooks
