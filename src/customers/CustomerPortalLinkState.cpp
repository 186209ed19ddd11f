/*
 * Reads and changes the link between a merchant's customer and that customer's portal account.
 * load() must succeed first, because it fills in the customer, user and phone that linking and
 * unlinking work with. Linking finds or creates the account whose username is the phone, asking
 * for a code through the callback when none is set, and then inserts the link row; unlinking
 * deletes that row. The two actions share one busy flag, report through notices and return an
 * outcome that tells the caller whether to close.
 */
#include "customers/CustomerPortalLinkState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/PortalCode.h"
#include "core/ResumeGuard.h"

namespace velto::customers {

namespace {

const QString kLinks = QStringLiteral("customer_links");
const QString kAccounts = QStringLiteral("customer_accounts");

// No answer came from the backend (or it broke inside): not a refusal of the request.
bool unexpected(const Error& error)
{
    // An error without a code counts as unexpected too, so linkFailure() words it like a network
    // or internal error.
    return error.code.isEmpty() || error.code == errc::Network || error.code == errc::Internal;
}

// What went wrong, in Arabic: the merchant never sees the store's English text.
QString describe(const Error& error)
{
    const QString& code = error.code;
    if (code == errc::Network)
        return QStringLiteral("تعذر الاتصال بالخادم، تحقق من الاتصال بالإنترنت");
    if (code == errc::Unauthorized)
        return QStringLiteral("انتهت الجلسة، سجّل الدخول من جديد");
    if (code == errc::PermissionDenied)
        return QStringLiteral("لا تملك صلاحية لهذا الإجراء");
    if (code == errc::ForeignKeyViolation)
        return QStringLiteral("هذا العميل لم يعد موجوداً");
    if (code == errc::UniqueViolation)
        return QStringLiteral("هذا الرقم مربوط مسبقاً لهذا التاجر");
    if (code == errc::SingleRow)
        return QStringLiteral("يوجد أكثر من حساب بهذا الرقم");
    if (code == errc::NotNullViolation || code == errc::CheckViolation || code == errc::InvalidText ||
        code == errc::InvalidDate || code == errc::NumericOutOfRange)
        return QStringLiteral("بيانات غير صالحة");
    if (code.isEmpty() || code == errc::Internal)
        return QStringLiteral("تعذر إتمام العملية");
    // A code with no text of its own is shown in the message, which lets the merchant quote it.
    return QStringLiteral("تعذر إتمام العملية (رمز %1)").arg(code);
}

Notice linkFailure(const Error& error)
{
    // An existing link is a state the merchant can understand, not a breakdown, so it is a
    // warning; the remaining errors are failures with one of two openings.
    if (error.code == errc::UniqueViolation)
        return Notice::warning(QStringLiteral("هذا الرقم مربوط مسبقاً لهذا التاجر"));
    if (unexpected(error))
        return Notice::failure(QStringLiteral("صار خطأ غير متوقع: ") + describe(error));
    return Notice::failure(QStringLiteral("صار خطأ: ") + describe(error));
}

} // namespace

CustomerPortalLinkState::CustomerPortalLinkState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

void CustomerPortalLinkState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QCoro::Task<CustomerPortalLinkState::Opening> CustomerPortalLinkState::load(QString customerId)
{
    // Without a stored user there is nothing to filter the reads by. This path sends no notice;
    // the caller learns of it from the return value.
    const auto userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return Opening::NoMerchant;
    const ResumeGuard guard(this);
    // Logs the full error, tells the merchant the Arabic version and returns the refusal, so a
    // failed read ends in one line. It uses this object, so it may be called only after the guard
    // has been checked.
    const auto readFailed = [this](const Error& error) {
        diag::log(QStringLiteral("❌ تعذر قراءة بيانات ربط الحساب: ") + error.toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("تعذر فتح ربط الحساب: ") + describe(error)));
        return Opening::Refused;
    };

    // Filtering by user as well as by id makes another merchant's customer come back as not found.
    auto customer = co_await m_context.backend.from(QStringLiteral("customers"))
                        .select(QStringLiteral("cust_phone"))
                        .eq(QStringLiteral("id"), customerId)
                        .eq(QStringLiteral("user_id"), *userId)
                        .maybeSingle();
    if (guard.gone())
        co_return Opening::Refused;
    if (!customer)
        co_return readFailed(customer.error());
    // Two different failures: the Result above says whether the read worked, while the optional
    // inside it says whether a row matched.
    if (!customer->has_value()) {
        Q_EMIT notice(Notice::failure(QStringLiteral("لم يتم العثور على بيانات هذا العميل")));
        co_return Opening::Refused;
    }
    // A phone made of spaces is empty after trimming and is refused. The trimmed value is also the
    // one used for the session lookup and later as the account's username.
    const QString phone = (*customer)->text(QStringLiteral("cust_phone")).trimmed();
    if (phone.isEmpty()) {
        Q_EMIT notice(Notice::failure(QStringLiteral("هذا العميل لا يمتلك رقم هاتف — لا يمكن ربط الحساب")));
        co_return Opening::Refused;
    }

    auto link = co_await m_context.backend.from(kLinks)
                    .select(QStringLiteral("id, is_active, phone"))
                    .eq(QStringLiteral("customer_table_id"), customerId)
                    .eq(QStringLiteral("user_id"), *userId)
                    .maybeSingle();
    if (guard.gone())
        co_return Opening::Refused;
    if (!link)
        co_return readFailed(link.error());

    std::optional<QString> sessionAt;
    // Sessions are looked up only for a linked customer; without a link the session time stays
    // empty.
    if (link->has_value()) {
        // Newest first and undated rows last, cut to one row: an undated session is returned only
        // when the phone has no dated one.
        auto session = co_await m_context.backend.from(QStringLiteral("customer_sessions"))
                           .select(QStringLiteral("created_at"))
                           .eq(QStringLiteral("phone"), phone)
                           .order(QStringLiteral("created_at"), SortOrder::Desc, Nulls::Last)
                           .limit(1)
                           .maybeSingle();
        if (guard.gone())
            co_return Opening::Refused;
        if (!session)
            co_return readFailed(session.error());
        if (session->has_value())
            sessionAt = (*session)->text(QStringLiteral("created_at"));
    }

    // Members are written only after the reads have succeeded, so a failed load leaves the earlier
    // values whole. The link id and flag are cleared first, or a second load that finds no link
    // would keep the old ones.
    m_customerId = customerId;
    m_userId = *userId;
    m_phone = phone;
    m_linkId.reset();
    m_linkActive = false;
    if (link->has_value()) {
        m_linkId = (*link)->text(QStringLiteral("id"));
        m_linkActive = (*link)->value(QStringLiteral("is_active")).toBool();
    }
    m_sessionCreatedAt = sessionAt;
    Q_EMIT changed();
    co_return Opening::Ready;
}

QCoro::Task<Result<CustomerPortalLinkState::Linking>>
CustomerPortalLinkState::writeLink(AppContext& context, CodeRequest askCode, QString userId,
                                   QString customerId, QString phone)
{
    // This routine works on its arguments and uses no member, so it can carry on to the link row
    // even if the state is destroyed while it waits. The context has to outlive it.
    auto account = co_await context.backend.from(kAccounts)
                       .select(QStringLiteral("id, password"))
                       .eq(QStringLiteral("username"), phone)
                       .maybeSingle();
    if (!account)
        co_return account.error();
    // The store shows the merchant its own account only, and only whether a code is set, never the
    // code's digest.
    const bool hasCode =
        account->has_value() && !(*account)->text(QStringLiteral("password")).trimmed().isEmpty();
    // The phone's account is another merchant's: the store says so only by refusing a second one.
    bool theirs = false;

    if (!hasCode) {
        // Without a callback there is no way to get a code, so this stops before anything is
        // written.
        if (!askCode)
            co_return Error::of(errc::Internal, QStringLiteral("no code request"));
        QCoro::Task<std::optional<QString>> asked = askCode();
        const std::optional<QString> code = co_await std::move(asked);
        // Cancelling is a normal result, not an error, and at this point neither table has been
        // touched.
        if (!code)
            co_return Linking::Cancelled;
        // The digest is made from the phone as well as the code, so the phone given here has to be
        // the one stored as the username.
        const QString hash = portalPasswordHash(context.settings.portalCodeSalt, phone, code->trimmed());
        Result<RowList> written = RowList{};
        if (account->has_value()) {
            // The account exists without a code: the code and its owner are filled in, and the
            // row's other columns stay as they are.
            RowMap values;
            values.insert(QStringLiteral("password"), hash);
            values.insert(QStringLiteral("user_id"), userId);
            written = co_await context.backend.from(kAccounts)
                          .update(values)
                          .eq(QStringLiteral("username"), phone)
                          .execute();
        } else {
            RowMap row;
            row.insert(QStringLiteral("username"), phone);
            row.insert(QStringLiteral("password"), hash);
            row.insert(QStringLiteral("user_id"), userId);
            row.insert(QStringLiteral("customer_id"), customerId);
            written = co_await context.backend.from(kAccounts).insert(row).execute();
            // The earlier read found no account, yet the insert says the username is taken. That
            // is how another merchant's account shows itself, so it is not treated as a failure
            // and the link is still requested.
            theirs = !written && written.error().code == errc::UniqueViolation;
        }
        if (!written && !theirs)
            co_return written.error();
    }

    // A code the merchant set for an account of its own goes to the customer with the link;
    // otherwise the customer approves the link in the portal.
    RowMap link;
    // Three examples for is_active: a new account with a fresh code gives true; an account that
    // already had a code gives false; an insert refused because the phone is taken gives false.
    link.insert(QStringLiteral("customer_table_id"), customerId);
    link.insert(QStringLiteral("user_id"), userId);
    link.insert(QStringLiteral("phone"), phone);
    link.insert(QStringLiteral("is_active"), !hasCode && !theirs);
    // The account and the link are written by separate requests. If this one fails, the account
    // keeps its code, and the next try finds it and does not ask again.
    auto inserted = co_await context.backend.from(kLinks).insert(link).execute();
    if (!inserted)
        co_return inserted.error();
    co_return theirs ? Linking::Requested : Linking::Linked;
}

QCoro::Task<CustomerPortalLinkState::Outcome> CustomerPortalLinkState::linkCustomerPortalAccount()
{
    // A second press while an action runs returns at once and sends no notice.
    if (m_busy)
        co_return Outcome::Busy;
    const ResumeGuard guard(this);
    setBusy(true);
    const Result<Linking> linked =
        co_await writeLink(m_context, m_codeRequest, m_userId, m_customerId, m_phone);
    // The writes may have gone through, but the object is gone, so neither the busy flag nor a
    // signal may be touched.
    if (guard.gone())
        co_return Outcome::Failed;
    // Cleared before the result is examined, so each return below leaves the state ready for
    // another action.
    setBusy(false);
    if (!linked) {
        diag::log(QStringLiteral("❌ تعذر ربط حساب الزبون: ") + linked.error().toString());
        Q_EMIT notice(linkFailure(linked.error()));
        co_return Outcome::Failed;
    }
    // The merchant closed the code dialog on purpose, so no message is shown.
    if (*linked == Linking::Cancelled)
        co_return Outcome::Cancelled;
    Q_EMIT notice(Notice::success(*linked == Linking::Requested
                                      ? QStringLiteral("لهذا الرقم حساب في بوابة الزبائن، أُرسل طلب الربط "
                                                       "وينتظر موافقة الزبون")
                                      : QStringLiteral("تم ربط الحساب بنجاح")));
    co_return Outcome::Done;
}

QCoro::Task<CustomerPortalLinkState::Outcome> CustomerPortalLinkState::unlinkCustomerPortal()
{
    if (m_busy)
        co_return Outcome::Busy;
    const ResumeGuard guard(this);
    setBusy(true);
    // The row is matched by customer and user, the same pair that load() reads it by, so the
    // stored link id is not needed.
    auto removed = co_await m_context.backend.from(kLinks)
                       .remove()
                       .eq(QStringLiteral("customer_table_id"), m_customerId)
                       .eq(QStringLiteral("user_id"), m_userId)
                       .execute();
    if (guard.gone())
        co_return Outcome::Failed;
    setBusy(false);
    if (!removed) {
        diag::log(QStringLiteral("❌ تعذر إلغاء ربط حساب الزبون: ") + removed.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("تعذر إلغاء الربط: ") + describe(removed.error())));
        co_return Outcome::Failed;
    }
    // The portal account stays: linking again finds its code and asks the customer.
    Q_EMIT notice(Notice::failure(QStringLiteral("تم إلغاء الربط")));
    co_return Outcome::Done;
}

} // namespace velto::customers
