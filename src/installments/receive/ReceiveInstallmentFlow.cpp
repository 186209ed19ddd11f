#include "installments/receive/ReceiveInstallmentFlow.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/UserSettings.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "installments/InstallmentRow.h"
#include "receipts/PaymentWhatsApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace velto::installments {

namespace {

const QString kFieldPattern = QStringLiteral("#,##0.##");
constexpr qint64 kSecondsPerDay = 24 * 60 * 60;

// The merchant's texts of the save, one place each.
const QString kOverRemaining = QStringLiteral("لا يمكن استلام مبلغ اكبر من المبلغ المتبقي!");
const QString kNegativeAmount = QStringLiteral("لا يمكن استلام مبلغ سالب");
const QString kNoUser = QStringLiteral("لا يمكن تحديد هوية المستخدم.");
const QString kNoSettings = QStringLiteral("لم يتم العثور على إعدادات المستخدم.");
const QString kSettingsUnread = QStringLiteral("تعذر قراءة إعدادات المستخدم، حاول مرة أخرى.");
const QString kNotToday = QStringLiteral(
    "لا يمكن استلام القسط لان تاريخ الاستلام لا يساوي تاريخ اليوم .. يمكنك تغير هذه الخاصية من الاعدادت");
const QString kTwiceADay =
    QStringLiteral("لا يمكن استلام دفعة لنفس العميل مرتين في اليوم .. يمكنك تغير هذه الخاصية من الاعدادت");
const QString kDayCheckFailed = QStringLiteral("حدث خطأ أثناء فحص دفعات هذا التاريخ، حاول مرة أخرى.");
const QString kZeroAmount =
    QStringLiteral("لا يمكن استلام قسط بقيمة صفر .. يمكن تغيير هذه الخاصية من الاعدادات");
const QString kDuplicate =
    QStringLiteral("⚠️ تم رفض العملية: تم تسجيل نفس الدفعة مسبقًا.");
const QString kRefusedByStore = QStringLiteral("⚠️ حدث خطأ أثناء تنفيذ العملية.");
const QString kDateOutOfRange = QStringLiteral("تاريخ الدفع غير مقبول: لا يمكن أن يسبق تاريخ بداية القسط.");
// The delegate's texts: who is collecting, and the store's answers in the delegate's words.
const QString kNoDelegate = QStringLiteral("لا يمكن تحديد هوية المندوب.");
const QString kDelegateUnexpected = QStringLiteral("حدث خطأ غير متوقع أثناء حفظ الدفعة.");

// The store's refusals by the merchant's payment rules, in the words of the screen's own checks:
// another device may have paid meanwhile, or the screen's clock may not be the store's. The same
// for the merchant and the delegate.
std::optional<QString> ruleRefusalText(const QString& error)
{
    if (error == QLatin1String("zero_amount"))
        return kZeroAmount;
    if (error == QLatin1String("one_payment_per_day"))
        return kTwiceADay;
    if (error == QLatin1String("payment_date_not_today"))
        return kNotToday;
    if (error == QLatin1String("payment_date_out_of_range"))
        return kDateOutOfRange;
    return std::nullopt;
}

QString delegateRefusalText(const QString& error)
{
    if (error == QLatin1String("installment_not_found"))
        return QStringLiteral("القسط غير موجود.");
    if (error == QLatin1String("amount_exceeds_remaining"))
        return QStringLiteral("المبلغ المدفوع يتجاوز المتبقي.");
    return QStringLiteral("فشل تنفيذ العملية.");
}

// A row value as a decimal number; missing or unreadable is 0.
double decimalOf(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v : parseAmount(value.toString());
}

QString fieldAmount(double value)
{
    return formatNumber(value, kFieldPattern, true);
}

// A number's plain text the way the receipt hands amounts on: "50000.0", "0.5", "1234.75".
QString plainDecimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e')))
        text = QString::number(value, 'f', 1);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

QString rowText(const RowMap& row)
{
    return QString::fromUtf8(QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact));
}

QString rowsText(const RowList& rows)
{
    QJsonArray list;
    for (const RowMap& row : rows)
        list.append(row.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The row's own type as text; "" when missing.
QString rawTypeOf(const RowMap& row)
{
    const QVariant value = row.value(QStringLiteral("installment_type"));
    return value.isNull() ? QString() : value.toString();
}

QString finalTypeOf(const RowMap& row, const QString& storedType)
{
    QString type = rawTypeOf(row);
    if (type.isEmpty())
        type = storedType;
    return type.isEmpty() ? QStringLiteral("monthly") : type;
}

struct DueRule
{
    QDateTime at;
    QString rule;
};

DueRule dueRule(const RowMap& row, const std::optional<RowMap>& settings, const QString& storedType,
                const QDateTime& now)
{
    const QDateTime last = safeParseDate(row.value(QStringLiteral("due_date")), now);
    const UserSettings rules = settings ? UserSettings::fromRow(*settings) : UserSettings();
    if (rules.keepsDueDays())
        return {last.addSecs(rules.keepDueDaysValue * kSecondsPerDay),
                QStringLiteral("keep_due_days +%1").arg(rules.keepDueDaysValue)};
    // Compared exactly: an old row's "Daily" or " weekly" is a monthly contract here.
    const QString type = finalTypeOf(row, storedType);
    if (type == QLatin1String("daily"))
        return {last.addSecs(kSecondsPerDay), QStringLiteral("daily +1")};
    if (type == QLatin1String("weekly"))
        return {last.addSecs(7 * kSecondsPerDay), QStringLiteral("weekly +7")};
    // Counted from now, not from the last due date, and 30 days rather than a calendar month.
    return {now.addSecs(30 * kSecondsPerDay), QStringLiteral("now +30")};
}

QVariant groupParam(const RowMap& row)
{
    const QVariant group = row.value(QStringLiteral("group_id"));
    return group.isNull() || group.toString().isEmpty() ? QVariant() : group;
}

PaymentOutcome refused(const QString& reason)
{
    return PaymentOutcome{PaymentOutcome::Kind::Refused, reason, {}};
}

PaymentOutcome notice(const QString& text)
{
    return PaymentOutcome{PaymentOutcome::Kind::Notice, text, {}};
}

PaymentReceipt receiptOf(const RowMap& row, const ReceiveFields& sent, double amount, double remainingAfter)
{
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    PaymentReceipt receipt;
    receipt.customerId = row.text(QStringLiteral("customer_id"));
    receipt.customerName = name.isNull() ? QStringLiteral("غير معروف") : name.toString();
    receipt.dueDate = sent.dueDate;
    receipt.item = row.text(QStringLiteral("item_type"));
    receipt.note = sent.note;
    receipt.amountPaid = plainDecimal(amount);
    receipt.paymentDate = sent.paymentDate;
    receipt.remainingAfter = plainDecimal(remainingAfter);
    return receipt;
}

// The push to the customer's portal account: only through a link this merchant holds and the
// customer approved. The store's function refuses any other target as well. Never fails outward.
QCoro::Task<> pushToLinkedCustomer(AppContext& context, ReceiveHost host, RowMap row, double amount,
                                   double remainingAfter)
{
    const auto fail = [](const QString& why) {
        diag::log(QStringLiteral("⚠️ فشل إرسال إشعار للعميل بعد الدفع: ") +
                  why);
    };
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return;
    BackendClient& backend = context.backend;
    QueryBuilder request = backend.from(QStringLiteral("customer_links"));
    request.select(QStringLiteral("customer_profile_id"))
        .eq(QStringLiteral("customer_table_id"), row.value(QStringLiteral("customer_id")))
        .eq(QStringLiteral("user_id"), *userId)
        .eq(QStringLiteral("is_active"), true)
        .limit(1);
    const Result<std::optional<RowMap>> link = co_await request.maybeSingle();
    if (!link.ok()) {
        fail(link.error().message);
        co_return;
    }
    const QString profileId =
        link->has_value() ? (*link)->text(QStringLiteral("customer_profile_id")) : QString();
    if (profileId.isEmpty())
        co_return;

    QJsonObject body;
    body.insert(QStringLiteral("user_id"), profileId);
    body.insert(QStringLiteral("title"), QStringLiteral("تم الدفع بنجاح 💸"));
    body.insert(QStringLiteral("message"), paymentPushMessage(row, amount, remainingAfter, host));
    const QString function = QStringLiteral("send_notification");
    const Result<FunctionResponse> sent = co_await backend.functions().invoke(function, body);
    if (!sent.ok())
        fail(sent.error().message);
    else if (!sent->ok())
        fail(QStringLiteral("HTTP %1 %2").arg(sent->status).arg(QString::fromUtf8(sent->body)));
}

} // namespace

QDateTime safeParseDate(const QVariant& value, const QDateTime& now)
{
    // The shared reader with a clock that has no moment: an unreadable value comes back invalid.
    struct NoMoment : Clock
    {
        QDateTime now() const override { return {}; }
    };
    const QDateTime parsed = _safeParseDate(value, NoMoment());
    if (parsed.isValid())
        return parsed;
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        diag::log(QStringLiteral("⚠️ تعذر قراءة التاريخ: ") + value.toString());
    return now;
}

QDate nextDueDate(const RowMap& row, const std::optional<RowMap>& settings, const QString& storedType,
                  const QDateTime& now)
{
    return dueRule(row, settings, storedType, now).at.date();
}

QString paymentPushMessage(const RowMap& row, double amount, double remainingAfter, ReceiveHost host)
{
    const QVariant item = row.value(QStringLiteral("item_type"));
    const QString pattern = QStringLiteral("#,###");
    // The delegate's message closes the item's quotes after a blank, right before the receipt mark.
    const QString itemEnd =
        host == ReceiveHost::DelegateWindow ? QStringLiteral(" \"🧾") : QStringLiteral("\" 🧾");
    return QStringLiteral("لقد تم دفع مبلغ : ") + formatNumber(amount, pattern) +
           QStringLiteral(" د.ع، من قسط المنتج ") + QLatin1Char('"') +
           (item.isNull() ? QStringLiteral("المنتج") : item.toString()) + itemEnd + QLatin1Char('\n') +
           QStringLiteral("المبلغ الباقي عليك: ") + formatNumber(remainingAfter, pattern) +
           QStringLiteral(" د.ع 💰") + QLatin1Char('\n') +
           QStringLiteral("شكراً لتسديدك، تابع تفاصيل أقساطك داخل التطبيق.📱") + QLatin1Char('\n');
}

ReceiveInstallmentFlow::ReceiveInstallmentFlow(AppContext& context, ReceiveHost host, QObject* parent)
    : QObject(parent), m_context(context), m_host(host)
{}

QCoro::Task<SheetOpening> ReceiveInstallmentFlow::prepare(RowMap row)
{
    const ResumeGuard guard(this);
    AppContext& context = m_context;
    // A sheet opened anew is a new press's.
    m_requestKey.settle();
    const auto step = [](const QString& line) { diag::log(QStringLiteral("🔵 ") + line); };
    step(QStringLiteral("_showReceiveInstallmentSheet START"));
    step(QStringLiteral("row: ") + rowText(row));
    const std::optional<QString> userId = storedUserId(context.prefs);
    step(QStringLiteral("userId: ") + userId.value_or(QStringLiteral("null")));

    std::optional<RowMap> settings;
    if (userId) {
        const Result<std::optional<UserSettings>> read = co_await readUserSettings(context.backend, *userId);
        if (guard.gone())
            co_return SheetOpening{};
        if (!read.ok()) {
            diag::log(QStringLiteral("❌ خطأ أثناء جلب إعدادات المستخدم: ") + read.error().message);
            // The tap must not look ignored: the sheet stays shut and the merchant hears why.
            co_return SheetOpening{false, kSettingsUnread};
        }
        if (read->has_value())
            settings = (*read)->row;
    }
    step(QStringLiteral("user_settings: ") + (settings ? rowText(*settings) : QStringLiteral("null")));

    const QDateTime now = context.clock.now();
    step(QStringLiteral("lastDueDate: ") +
         safeParseDate(row.value(QStringLiteral("due_date")), now).toString(Qt::ISODate));
    const QString rawType = rawTypeOf(row);
    step(QStringLiteral("installment_type (raw): ") + rawType);
    QString storedType;
    if (rawType.isEmpty() && userId) {
        QueryBuilder request = context.backend.from(QStringLiteral("installments"));
        request.select(QStringLiteral("installment_type"))
            .eq(QStringLiteral("id"), row.value(QStringLiteral("id")))
            .eq(QStringLiteral("user_id"), *userId)
            .limit(1);
        const Result<std::optional<RowMap>> stored = co_await request.maybeSingle();
        if (guard.gone())
            co_return SheetOpening{};
        if (!stored.ok())
            diag::log(QStringLiteral("❌ خطأ أثناء جلب installment_type: ") + stored.error().message);
        else if (stored->has_value())
            storedType = rawTypeOf(**stored);
    }
    step(QStringLiteral("installment_type (final): ") + finalTypeOf(row, storedType));
    const DueRule due = dueRule(row, settings, storedType, now);
    step(QStringLiteral("rule: ") + due.rule);
    step(QStringLiteral("nextDueDate: ") + isoDate(due.at.date()));

    ReceiveFields fields;
    fields.paymentDate = isoDate(now.date());
    fields.dueDate = isoDate(due.at.date());
    fields.monthlyAmount = fieldAmount(monthlyPaymentOf(row));
    fields.totalWithInterest = fieldAmount(decimalOf(row.value(QStringLiteral("total_with_interest"))));
    fields.remainingAmount = fieldAmount(remainingOf(row));
    m_fields = fields;
    m_row = row;
    co_return SheetOpening{true, QString()};
}

QCoro::Task<PaymentOutcome> ReceiveInstallmentFlow::savePayment()
{
    if (m_saving)
        co_return PaymentOutcome{};
    const ResumeGuard guard(this);
    setSaving(true);
    PaymentOutcome outcome = co_await runSave(guard);
    // Every end of the save comes through here, so the busy flag never stays on.
    if (!guard.gone())
        setSaving(false);
    co_return outcome;
}

QCoro::Task<PaymentOutcome> ReceiveInstallmentFlow::runSave(const ResumeGuard& guard)
{
    // What the rest needs once the screen may be gone: the application context outlives it.
    AppContext& context = m_context;
    BackendClient& backend = context.backend;
    const RowMap row = m_row;
    ReceiveFields sent = m_fields;
    // The press's key, the same for every retry while the sheet is open.
    const QString requestKey = m_requestKey.current();

    const double amount = parseAmount(sent.monthlyAmount);
    const double remaining = parseAmount(sent.remainingAmount);
    if (amount > remaining)
        co_return refused(kOverRemaining);
    // A negative amount would raise the debt, whatever the zero rule says.
    if (amount < 0)
        co_return refused(kNegativeAmount);
    // A delegate's payment is recorded in the delegate's name; the store checks that name is an
    // active delegate of this merchant.
    const bool byDelegate = m_host == ReceiveHost::DelegateWindow;
    const std::optional<QString> delegateId =
        byDelegate ? storedDelegateId(context.prefs) : std::optional<QString>();
    if (byDelegate && !delegateId)
        co_return notice(kNoDelegate);
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return notice(kNoUser);

    const Result<std::optional<UserSettings>> read = co_await readUserSettings(backend, *userId);
    if (!read.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء جلب إعدادات المستخدم: ") + read.error().message);
        co_return notice(kSettingsUnread);
    }
    if (!read->has_value())
        co_return notice(kNoSettings);
    const UserSettings rules = **read;

    if (rules.noPastDueDate && sent.paymentDate != isoDate(context.clock.today()))
        co_return refused(kNotToday);

    if (rules.limitOnePaymentPerDay) {
        const QString day = sent.paymentDate.section(QLatin1Char(' '), 0, 0);
        diag::log(QStringLiteral("🔍 [HIC] فحص limit_one_payment_per_day ليوم: ") + day);
        QueryBuilder request = backend.from(QStringLiteral("payments"));
        request.select(QStringLiteral("id, payment_date, amount_paid"))
            .eq(QStringLiteral("customer_id"), row.value(QStringLiteral("customer_id")))
            .eq(QStringLiteral("installment_id"), row.value(QStringLiteral("id")))
            .eq(QStringLiteral("user_id"), *userId)
            .eq(QStringLiteral("payment_date"), day);
        const Result<RowList> same = co_await request.execute();
        if (!same.ok()) {
            // Errors are values here: the code and its details stand in for the trace.
            diag::log(QStringLiteral("❌ [HIC] خطأ أثناء فحص دفعة اليوم: ") + same.error().message);
            diag::log(QStringLiteral("❌ [HIC] Stacktrace: ") + same.error().code + QLatin1Char(' ') +
                      same.error().details);
            co_return notice(kDayCheckFailed);
        }
        diag::log(QStringLiteral("🔍 [HIC] نتيجة الاستعلام: ") + rowsText(*same));
        if (!same->isEmpty())
            co_return refused(kTwiceADay);
    }

    if (rules.noZeroAmount && amount <= 0)
        co_return refused(kZeroAmount);

    const double remainingAfter = remaining - amount;
    QVariantMap params;
    params.insert(QStringLiteral("p_customer_id"), row.value(QStringLiteral("customer_id")));
    params.insert(QStringLiteral("p_installment_id"), row.value(QStringLiteral("id")));
    params.insert(QStringLiteral("p_payment_date"), sent.paymentDate);
    params.insert(QStringLiteral("p_amount_paid"), amount);
    params.insert(QStringLiteral("p_notes"), sent.note);
    params.insert(QStringLiteral("p_user_id"), *userId);
    params.insert(QStringLiteral("p_group_id"), groupParam(row));
    if (byDelegate)
        params.insert(QStringLiteral("p_delegate_id"), *delegateId);
    params.insert(QStringLiteral("p_remaining_amount"), remainingAfter);
    params.insert(QStringLiteral("p_due_date"), sent.dueDate);
    params.insert(QStringLiteral("p_request_key"), requestKey);
    const QString procedure =
        byDelegate ? QStringLiteral("save_payment_delegate") : QStringLiteral("save_payment_tx_v2");
    const Result<QVariant> reply = co_await backend.rpc(procedure, params);
    if (!reply.ok()) {
        diag::log(QStringLiteral("⚠️ حدث خطأ أثناء تنفيذ العملية: ") +
                  reply.error().message);
        if (byDelegate)
            co_return notice(kDelegateUnexpected);
        co_return PaymentOutcome{PaymentOutcome::Kind::Failed, QString(), {}};
    }
    // No answer at all is the procedure's refusal without a reason.
    if (byDelegate && reply->isNull())
        co_return notice(delegateRefusalText(QString()));
    // An answer that is no object says nothing of success: the procedure did not accept it.
    if (reply->typeId() != QMetaType::QVariantMap) {
        diag::log(QStringLiteral(
            "⚠️ حدث خطأ أثناء تنفيذ العملية: reply is not an object"));
        co_return notice(byDelegate ? kDelegateUnexpected : kRefusedByStore);
    }
    const QVariantMap answer = reply->toMap();
    if (!settingRuleOn(answer.value(QStringLiteral("success")))) {
        const QString error = answer.value(QStringLiteral("error")).toString();
        if (!guard.gone())
            emit storeRefused(error);
        if (const std::optional<QString> rule = ruleRefusalText(error))
            co_return refused(*rule);
        if (byDelegate)
            co_return notice(delegateRefusalText(error));
        co_return notice(error == QLatin1String("duplicate") ? kDuplicate : kRefusedByStore);
    }

    // The next press is a new payment.
    if (!guard.gone())
        m_requestKey.settle();
    // Saved: nothing after this point turns it into a failure. The store works the remaining
    // out from the contract as it stands (a payment taken elsewhere since the list was loaded
    // counts), so the customer is told its figure when the reply carries one.
    const QVariant storedRemaining = answer.value(QStringLiteral("remaining_amount"));
    bool readable = false;
    const double stored = storedRemaining.toDouble(&readable);
    const double left = readable && !storedRemaining.isNull() ? stored : remainingAfter;
    co_await pushToLinkedCustomer(context, m_host, row, amount, left);
    PaymentOutcome saved{PaymentOutcome::Kind::Saved, QString(), receiptOf(row, sent, amount, left)};
    if (guard.gone() || !m_reload)
        co_return saved;
    if (m_host != ReceiveHost::CustomerPage && m_host != ReceiveHost::DelegateWindow) {
        // The sheet closes on a fresh list.
        co_await m_reload();
    } else {
        // The customer page and the delegate's window close the sheet at once and refresh
        // behind the saved dialog.
        const Reload reload = m_reload;
        reload();
    }
    co_return saved;
}

QCoro::Task<> ReceiveInstallmentFlow::notifyLinkedCustomer(RowMap row, double amount, double remainingAfter)
{
    co_await pushToLinkedCustomer(m_context, m_host, row, amount, remainingAfter);
}

QCoro::Task<std::optional<Notice>> ReceiveInstallmentFlow::sendPaymentMessage(PaymentReceipt receipt)
{
    AppContext& context = m_context;
    receipt.note = m_fields.note.trimmed();
    diag::log(QStringLiteral("📌📌📌 الملاحظة التي سيتم إرسالها للطابعة: ") + receipt.note);
    const double amountPaid = parseAmount(receipt.amountPaid);
    co_return co_await receipts::sendPaymentWhatsApp(context, receipt, amountPaid);
}

void ReceiveInstallmentFlow::setSaving(bool saving)
{
    m_saving = saving;
    emit changed();
}

} // namespace velto::installments
