/*
 * Works out what a due message says and where it goes. planDueMessage first takes the figures from
 * the list row, then reads the customer's name and phone, then the merchant's template, and fills
 * the template into a chat link. Each step can end the plan early, and the plan's kind tells the
 * caller which outcome it was. The reads run one after the other because the template is of no use
 * without a phone. The call link is separate and uses the phone held by the row itself.
 */
#include "home/lists/DueMessageText.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/WhatsApp.h"
#include "installments/account/CustomerCardFigures.h"

#include <QDate>
#include <QStringList>

namespace velto::home {

namespace {

const QString kCustomers = QStringLiteral("customers");
const QString kReadFailed = QStringLiteral("تعذر قراءة بيانات الرسالة، تحقق من الاتصال وحاول مرة أخرى.");

// Amounts of the message: whole dinars with "," between thousands, no currency.
QString messageAmount(double value)
{
    return formatNumber(value, QStringLiteral("#,##0"));
}

// A number of the row: a number as it is, a text without "," and blanks, else 0.
double numberOf(const QVariant& value)
{
    // Handled first so that an absent amount counts as 0 without being parsed.
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        break;
    }
    QString text = value.toString();
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? number : 0;
}

// A text as a moment: ISO date-time (with or without zone) or a plain date; invalid otherwise.
QDateTime parsedMoment(const QString& text)
{
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    // A date alone counts from its local midnight.
    if (!at.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            at = QDateTime(day, QTime(0, 0));
    }
    return at;
}

QDateTime momentOf(const QVariant& value)
{
    // Typed values are used directly; the rest is read as text, where null and blank give an
    // invalid moment.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? QDateTime() : parsedMoment(text);
}

// The day the overdue months count from: the first of the payment and due columns the row holds.
QDateTime overdueBase(const RowMap& row)
{
    // The order is the priority: a payment column wins over the due date, so the months restart
    // from the last payment.
    static const QStringList keys{QStringLiteral("last_payment_date"), QStringLiteral("last_paid_at"),
                                  QStringLiteral("last_payment"), QStringLiteral("last_installment_date"),
                                  QStringLiteral("due_date")};
    for (const QString& key : keys) {
        const QVariant value = row.value(key);
        // The first column present decides, even if it can't be read. An empty text in
        // last_payment_date gives an invalid moment and does not fall through to due_date;
        // dueFigures then counts 0 months.
        if (!value.isNull() && value.isValid())
            return momentOf(value);
    }
    return {};
}

QString dueDateText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    const QDateTime at = momentOf(value);
    // A text that is no date is shown as stored rather than lost from the message.
    if (!at.isValid())
        return value.toString();
    // The day is read in the zone the value carries, with no shift to local time.
    return at.date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

DueFigures dueFigures(const RowMap& row, const QDateTime& now)
{
    DueFigures f;
    // Empty when the row has no customer id, which makes planDueMessage stop before its first
    // read.
    f.customerId = row.embedded(kCustomers).text(QStringLiteral("id"));
    f.dueDate = dueDateText(row.value(QStringLiteral("due_date")));
    const QVariant item = row.value(QStringLiteral("item_type"));
    f.item = item.isNull() || !item.isValid() ? QStringLiteral("بدون صنف") : item.toString();
    // Set before the months, because overdueMonthsOf takes the remaining amount as well as the two
    // moments.
    f.remaining = numberOf(row.value(QStringLiteral("remaining_amount")));
    const QDateTime base = overdueBase(row);
    f.overdueMonths = base.isValid() ? installments::overdueMonthsOf(base, now, f.remaining) : 0;
    f.monthly = numberOf(row.value(QStringLiteral("monthly_payment")));
    // Three months at 50,000 give 150,000. Without overdue months or a monthly payment it is 0,
    // which selects the fallback for the shown amount.
    f.overdueAmount = f.overdueMonths > 0 && f.monthly > 0 ? f.overdueMonths * f.monthly : 0;
    // The message never speaks of 0 months: a contract with none overdue is worded as 1 month and
    // one monthly payment, such as 1 and 50,000. With 3 months but no monthly payment it shows 3
    // and 0.
    f.shownMonths = f.overdueMonths > 0 ? f.overdueMonths : 1;
    f.shownAmount = f.overdueAmount > 0 ? f.overdueAmount : f.monthly;
    return f;
}

QString builtInDueMessage()
{
    // The placeholders must match those in dueMessageText letter for letter; one that differs
    // would stay in the sent text.
    const QStringList lines{
        QStringLiteral("أهلاً بالعميل المحترم: @اسم العميل"),
        QStringLiteral("يرجى تسديد ما بذمتكم من ديون."),
        QStringLiteral("الصنف: @الصنف"),
        QStringLiteral("المبلغ المتبقي: @المبلغ المتبقي"),
        QStringLiteral("تاريخ الاستحقاق: @تاريخ الاستحقاق"),
        QStringLiteral("الأشهر المتأخرة: @عدد الاشهر المستحقة"),
        QStringLiteral("المبلغ المستحق: @المبلغ المستحق الكلي"),
        QStringLiteral("القسط الشهري: @القسط الشهري"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString dueMessageText(const QString& storedTemplate, const QString& customerName, const DueFigures& figures)
{
    // A template of blanks alone counts as none; any other is used with its own spacing and line
    // breaks.
    QString text = storedTemplate.trimmed().isEmpty() ? builtInDueMessage() : storedTemplate;
    // In this order: a placeholder inside an earlier value is replaced by a later step.
    text.replace(QStringLiteral("@اسم العميل"), customerName);
    text.replace(QStringLiteral("@تاريخ الاستحقاق"), figures.dueDate);
    text.replace(QStringLiteral("@المبلغ المتبقي"), messageAmount(figures.remaining));
    // An item text holding "@القسط الشهري", for example, is itself filled in by the last step,
    // while one holding the customer placeholder keeps it, since that step has passed.
    text.replace(QStringLiteral("@الصنف"), figures.item);
    text.replace(QStringLiteral("@عدد الاشهر المستحقة"), QString::number(figures.shownMonths));
    text.replace(QStringLiteral("@المبلغ المستحق الكلي"), messageAmount(figures.shownAmount));
    text.replace(QStringLiteral("@القسط الشهري"), messageAmount(figures.monthly));
    return text;
}

QCoro::Task<DueMessagePlan> planDueMessage(AppContext& context, RowMap row)
{
    diag::log(QStringLiteral("🚀 بدأ تنفيذ دالة _sendDueMessage"));
    // The figures come from the list row as passed in; the name and phone are read anew below, so
    // those two can differ from what the card shows.
    const DueFigures figures = dueFigures(row, context.clock.now());
    diag::log(QStringLiteral("🧮 monthsOverdue=%1, displayMonths=%2, monthlyPayment=%3, overdueAmount=%4, "
                             "displayOverdueAmount=%5")
                  .arg(figures.overdueMonths)
                  .arg(figures.shownMonths)
                  .arg(figures.monthly)
                  .arg(figures.overdueAmount)
                  .arg(figures.shownAmount));
    DueMessagePlan plan;
    if (figures.customerId.isEmpty()) {
        diag::log(QStringLiteral("❌ customerId فارغ! لا يمكن تنفيذ الاستعلام"));
        // Returned with the kind it was built with, as no outcome has been set yet.
        co_return plan;
    }
    const std::optional<QString> userId = storedUserId(context.prefs);
    BackendClient& backend = context.backend;

    // Only this merchant's customer, whatever the store's own rules let through.
    QueryBuilder customerRequest = backend.from(kCustomers);
    customerRequest.select(QStringLiteral("cust_name, cust_phone"))
        .eq(QStringLiteral("id"), figures.customerId);
    if (userId && !userId->trimmed().isEmpty())
        customerRequest.eq(QStringLiteral("user_id"), *userId);
    customerRequest.limit(1);
    const Result<std::optional<RowMap>> customer = co_await customerRequest.maybeSingle();
    if (!customer.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة العميل: ") + customer.error().message);
        plan.kind = DueMessagePlan::Kind::Failed;
        plan.error = kReadFailed;
        co_return plan;
    }
    // A customer not found is no error: the empty row gives the fallback name and an empty phone,
    // and so ends as NoPhone below.
    const RowMap found = customer->value_or(RowMap());
    const QVariant name = found.value(QStringLiteral("cust_name"));
    plan.customerName = name.isNull() || !name.isValid() ? QStringLiteral("العميل") : name.toString();
    const QString phone = found.text(QStringLiteral("cust_phone")).trimmed();
    if (phone.isEmpty()) {
        diag::log(QStringLiteral("❌ رقم الهاتف غير موجود"));
        plan.kind = DueMessagePlan::Kind::NoPhone;
        co_return plan;
    }
    // Comes after the phone test, so a customer without a phone is reported as such even when no
    // merchant is stored. Past this point the merchant id is present for the template lookup.
    if (!userId || userId->trimmed().isEmpty()) {
        diag::log(QStringLiteral("❌ لا يمكن تنفيذ العملية لأن user_id غير متوفر"));
        co_return plan;
    }

    QueryBuilder templateRequest = backend.from(QStringLiteral("WhatsappMesseges"));
    templateRequest.select(QStringLiteral("messege")).eq(QStringLiteral("user_id"), *userId).limit(1);
    const Result<std::optional<RowMap>> stored = co_await templateRequest.maybeSingle();
    // A failed read stops the message instead of using the built-in text, which could differ from
    // the merchant's own wording.
    if (!stored.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة قالب الرسالة: ") + stored.error().message);
        plan.kind = DueMessagePlan::Kind::Failed;
        plan.error = kReadFailed;
        co_return plan;
    }
    // No template row gives an empty text, for which dueMessageText takes the built-in message.
    const QString storedTemplate =
        stored->has_value() ? (*stored)->text(QStringLiteral("messege")) : QString();
    const QString message = dueMessageText(storedTemplate, plan.customerName, figures);
    plan.link = buildWhatsAppLink(phone, message);
    // Set last, so a Ready plan has its link filled in.
    plan.kind = DueMessagePlan::Kind::Ready;
    co_return plan;
}

QString customerCallLink(const RowMap& row)
{
    // Uses the phone of the row without asking the backend. callCustomer treats an empty link as a
    // call that can't be made.
    return installments::phoneCallLink(row.embedded(kCustomers).text(QStringLiteral("cust_phone")));
}

} // namespace velto::home
