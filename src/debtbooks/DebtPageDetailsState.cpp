/*
 * Holds one page row with its payments and runs the requests behind the details screen and its
 * edit sheet. Each request first looks up the stored user id and filters by it, then waits for the
 * backend. Where members are used after a wait, a ResumeGuard made beforehand tells whether this
 * object still exists. Results go into the members first and are announced afterwards, so a
 * listener to changed reads the new values. The payments are loaded once by the screen, while an
 * edit passes through checks, a look for a page with the same number, the write, and finally the
 * local row.
 */
#include "debtbooks/DebtPageDetailsState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPagesState.h"

namespace velto::debtbooks {

namespace {

const QString Pages = QStringLiteral("debt_pages");

} // namespace

// The row is taken by value and becomes this object's own copy, so an edit reaches the pages list
// only through pageEdited. The context is kept by reference and must outlive the state.
DebtPageDetailsState::DebtPageDetailsState(AppContext& context, RowMap page, QObject* parent)
    : QObject(parent), m_context(context), m_page(std::move(page)), m_picker(new DebtCustomerPicker(this))
{}

QCoro::Task<void> DebtPageDetailsState::loadDebtPagePayments()
{
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid)
        co_return;
    // Made before the await, because afterwards `this` may already be deleted and even m_loading
    // could not be read.
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(QStringLiteral("debt_payments"));
    // Filtered by page and by user. Nulls::Last puts payments without a date at the end instead of
    // above the newest.
    request.select()
        .eq(QStringLiteral("page_id"), m_page.text(QStringLiteral("id")))
        .eq(QStringLiteral("user_id"), *uid)
        .order(QStringLiteral("payment_date"), SortOrder::Desc, Nulls::Last);
    const Result<RowList> rows = co_await request.execute();
    if (guard.gone())
        co_return;
    // Cleared on failure as well as success, so a failed load ends the loading view. The failure
    // is only logged, and m_payments keeps what it had, which is nothing on the first load.
    m_loading = false;
    if (!rows.ok())
        diag::log(QStringLiteral("❌ خطأ أثناء تحميل التسديدات: ") + rows.error().toString());
    else
        m_payments = *rows;
    emit changed();
}

QCoro::Task<bool> DebtPageDetailsState::loadCustomersForPicker()
{
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid)
        co_return false;
    // No guard is needed, since nothing of this object is touched after the await. True means that
    // a user was signed in and the load has finished; the load's own result is not looked at.
    co_await m_picker->load(m_context, *uid);
    co_return true;
}

// Nothing comes back when a numbering is already running, nobody is signed in, this object is
// gone, or the number could not be found. A page without a book gets "1" with no request made.
QCoro::Task<std::optional<QString>> DebtPageDetailsState::nextDebtPageNumber()
{
    if (m_numberingBusy)
        co_return std::nullopt;
    const QString book = m_page.text(QStringLiteral("book_id"));
    if (book.isEmpty())
        co_return QStringLiteral("1");
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid)
        co_return std::nullopt;
    const ResumeGuard guard(this);
    m_numberingBusy = true;
    // Sent once when the flag goes up and once when it comes down, so that listeners can show the
    // busy state and end it.
    emit changed();
    // This page's own number counts: the proposal is a number no page of the book has.
    const std::optional<QString> next = co_await nextPageNumberInBook(m_context.backend, *uid, book);
    if (guard.gone())
        co_return std::nullopt;
    m_numberingBusy = false;
    emit changed();
    co_return next;
}

// A page without a customer leaves customerId unset, and updateDebtPage() then refuses the draft
// as incomplete until one is chosen.
PageEditDraft DebtPageDetailsState::editDraft() const
{
    PageEditDraft draft;
    const QString customer = m_page.text(QStringLiteral("client_id"));
    if (!customer.isEmpty())
        draft.customerId = customer;
    draft.customerName = m_page.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    draft.numberText = m_page.text(QStringLiteral("page_number"));
    draft.nameText = m_page.text(QStringLiteral("page_name"));
    draft.creditLimitText = creditLimitText(m_page.value(QStringLiteral("credit_limit")));
    const auto due = readDueDate(m_page.text(QStringLiteral("due_date")));
    // The draft always needs a day, so a due date that is missing or unreadable opens as today by
    // the context's clock.
    draft.dueDate = due ? *due : m_context.clock.today();
    return draft;
}

// The draft is taken by value, so the coroutine has its own copy across both waits. The local
// checks come first and send no request. Busy and NumberTaken return without a notice, so the
// caller has to tell the user about them.
QCoro::Task<DebtPageDetailsState::UpdateOutcome> DebtPageDetailsState::updateDebtPage(PageEditDraft draft)
{
    // No await stands between this test and setting m_saving, so two presses in a row cannot both
    // get through.
    if (m_saving)
        co_return UpdateOutcome::Busy;
    const qint64 number = parsePageNumber(draft.numberText);
    const QString name = draft.nameText.trimmed();
    // The optional is tested before it is read. The name is already trimmed, so a name of blanks
    // alone counts as empty.
    if (!draft.customerId || draft.customerId->isEmpty() || number == 0 || name.isEmpty()) {
        emit notice(Notice::failure(QStringLiteral("يرجى تعبئة جميع الحقول المطلوبة")).lasting(2));
        co_return UpdateOutcome::Incomplete;
    }
    // "1,500" is one thousand five hundred, not nothing; a text that is no number at all is
    // refused rather than saved as "no limit".
    const std::optional<double> limit = parseCreditLimit(draft.creditLimitText);
    if (!limit) {
        emit notice(Notice::failure(QStringLiteral("السقف المالي غير صالح، أدخل رقمًا صحيحًا")));
        co_return UpdateOutcome::BadCreditLimit;
    }
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid) {
        emit notice(Notice::failure(QStringLiteral("لم يتم العثور على المستخدم، يرجى إعادة تسجيل الدخول")));
        co_return UpdateOutcome::NoUser;
    }
    const ResumeGuard guard(this);
    m_saving = true;
    const QString id = m_page.text(QStringLiteral("id"));
    // Looks for another page of the same book with this number. The page's own id is left out, so
    // page 7 saved again as 7 does not clash with itself. One row is enough to know.
    QueryBuilder check = m_context.backend.from(Pages);
    check.select(QStringLiteral("id"))
        .eq(QStringLiteral("user_id"), *uid)
        .eq(QStringLiteral("book_id"), m_page.text(QStringLiteral("book_id")))
        .eq(QStringLiteral("page_number"), number)
        .neq(QStringLiteral("id"), id)
        .limit(1);
    const Result<RowList> taken = co_await check.execute();
    if (guard.gone())
        co_return UpdateOutcome::CheckFailed;
    if (!taken.ok()) {
        // Each way out after m_saving was set must clear it while the object lives; otherwise
        // every later save would answer Busy.
        m_saving = false;
        diag::log(QStringLiteral("❌ خطأ أثناء فحص رقم الصفحة: ") + taken.error().toString());
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء التحقق من رقم الصفحة")));
        co_return UpdateOutcome::CheckFailed;
    }
    if (!taken->isEmpty()) {
        m_saving = false;
        co_return UpdateOutcome::NumberTaken;
    }
    // The parsed number and the trimmed name are fixed here once, and both the request and
    // applyPageEdit() take them from this value, so the store and the local row get the same data.
    // The customer's name goes only into the local row.
    const PageEdit edit{*draft.customerId, draft.customerName, number, name, *limit, draft.dueDate};
    RowMap values;
    values.insert(QStringLiteral("client_id"), edit.customerId);
    values.insert(QStringLiteral("page_number"), edit.number);
    values.insert(QStringLiteral("page_name"), edit.name);
    values.insert(QStringLiteral("credit_limit"), edit.creditLimit);
    values.insert(QStringLiteral("due_date"), edit.dueDate.toString(Qt::ISODate));
    // The ids of the changed rows are asked for, because an update that matches no row is not an
    // error in itself. An empty answer is how that case is noticed below.
    QueryBuilder update = m_context.backend.from(Pages);
    update.update(values)
        .eq(QStringLiteral("id"), id)
        .eq(QStringLiteral("user_id"), *uid)
        .select(QStringLiteral("id"));
    const Result<RowList> written = co_await update.execute();
    // Only local values are read here; the flag, the row and the signals belong to an object that
    // no longer exists.
    if (guard.gone())
        co_return written.ok() ? UpdateOutcome::Saved : UpdateOutcome::Failed;
    m_saving = false;
    if (!written.ok() || written->isEmpty()) {
        // Another device may have taken the number since the check: the store holds one per book.
        if (!written.ok() && written.error().code == errc::UniqueViolation)
            co_return UpdateOutcome::NumberTaken;
        diag::log(QStringLiteral("❌ خطأ أثناء تعديل الصفحة: ") +
                  (written.ok() ? QStringLiteral("no page was changed") : written.error().toString()));
        emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء تعديل الصفحة")));
        co_return UpdateOutcome::Failed;
    }
    // The row is changed before any signal goes out: changed redraws from it and pageEdited hands
    // it on. After a failed write the row keeps its old values.
    applyPageEdit(m_page, edit);
    emit changed();
    emit pageEdited(m_page);
    emit notice(Notice::success(QStringLiteral("تم تعديل الصفحة بنجاح")).lasting(3));
    co_return UpdateOutcome::Saved;
}

} // namespace velto::debtbooks
