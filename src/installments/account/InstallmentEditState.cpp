/*
 * Holds one contract's editable fields as text, keeps the dependent amounts in step while they are
 * typed, and sends the result to the backend. open() refreshes the contract and payments in the
 * shared details state, and fill() copies them into the texts. Typed changes enter through
 * setText(), which recomputes the other amounts before changed() goes out. saveInstallmentEdit()
 * passes the texts through refusal() before changeMap() turns them into values. The coroutines can
 * outlast what they work on, so they check a guard after each wait.
 */
#include "installments/account/InstallmentEditState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Money.h"
#include "core/NumberText.h"
#include "core/ResumeGuard.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/InstallmentDetailsState.h"
#include "platform/ImagePicker.h"

#include <QDate>

namespace velto::installments {

namespace {

// Up to 15 significant digits without padding zeros: 20 gives "20", 12.5 gives "12.5", and 0.1 +
// 0.2 gives "0.3" without its binary tail.
QString plainNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// The Arabic text of the store's refusals of an edit.
QString refusalText(const QString& code)
{
    if (code == QLatin1String("installment_not_found"))
        return QStringLiteral("لم يتم العثور على القسط");
    if (code == QLatin1String("invalid_amount"))
        return QStringLiteral("المبلغ بعد الفائدة لا يمكن أن يكون أقل من سعر الشراء");
    return QStringLiteral("تعذر حفظ التعديلات، حاول مرة أخرى");
}

// Whether a typed amount reads as one (an empty field is 0); unreadable text would be stored as
// 0 in its place.
bool readsAsAmount(const QString& text)
{
    // Grouping commas and the left-to-right mark (U+200E) go first, so "1,250" is judged as
    // "1250".
    QString cleaned = text;
    cleaned.remove(QLatin1Char(',')).remove(QChar(0x200E));
    cleaned = cleaned.trimmed();
    return cleaned.isEmpty() || numbertext::plainDecimalValue(cleaned).has_value();
}

} // namespace

// A null QVariant inside the optional means a cleared date, which may be saved; an empty optional
// means unreadable text, which refusal() rejects. A day the calendar lacks, such as 30 February,
// counts as unreadable.
std::optional<QVariant> editDateValue(const QString& text)
{
    const QString day = text.trimmed();
    if (day.isEmpty())
        return QVariant();
    if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        return std::nullopt;
    return QVariant(day);
}

InstallmentEditState::InstallmentEditState(InstallmentDetailsState& details, QObject* parent)
    : QObject(parent), m_details(details)
{
    fill();
}

void InstallmentEditState::fill()
{
    const RowMap& row = m_details.row();
    const auto amount = [&row](const char* column) {
        return contractAmountText(storedAmount(row.value(QLatin1String(column))));
    };
    m_texts[Field::Item] = row.text(QStringLiteral("item_type"));
    m_texts[Field::Sponsor] = row.text(QStringLiteral("sponsor_name"));
    m_groupId = row.text(QStringLiteral("group_id"));
    m_texts[Field::Price] = amount("sale_price");
    m_texts[Field::Rate] = plainNumber(storedAmount(row.value(QStringLiteral("interest_rate"))));
    m_texts[Field::Total] = amount("total_with_interest");
    m_texts[Field::Remaining] = amount("remaining_amount");
    // Asked of the details state, not read from a row column, which is why open() loads the
    // payments before it fills.
    m_texts[Field::Paid] = contractAmountText(m_details.totalPaid());
    m_texts[Field::Monthly] = amount("monthly_payment");
    // Ten characters are the length of yyyy-MM-dd, so a time part after the day is cut off.
    m_texts[Field::StartDate] = row.text(QStringLiteral("start_date")).left(10);
    m_texts[Field::DueDate] = row.text(QStringLiteral("due_date")).left(10);
    m_texts[Field::Notes] = row.text(QStringLiteral("notes"));
    emit changed();
}

QCoro::Task<> InstallmentEditState::open()
{
    const ResumeGuard guard(this);
    // What another screen or a payment changed since the screen opened is the form's start.
    co_await m_details.reloadContract();
    if (guard.gone())
        co_return;
    co_await m_details.loadContractPayments();
    if (guard.gone())
        co_return;
    fill();
    auto groups = co_await loadUserGroups(m_details.context());
    // A failed load leaves the list and m_groupsLoaded as they were; the texts filled above stay
    // usable.
    if (guard.gone() || !groups)
        co_return;
    m_groups = *groups;
    m_groupsLoaded = true;
    emit changed();
}

// Neither emits nor recomputes, so the two recompute methods can write each other's fields without
// calling back and forth; setText() emits once at the end.
void InstallmentEditState::setField(Field field, const QString& text)
{
    m_texts[field] = text;
}

void InstallmentEditState::setText(Field field, const QString& text)
{
    // Unchanged text stops here, so a view that writes back what changed() just gave it starts no
    // further round.
    if (m_texts.value(field) == text)
        return;
    setField(field, text);
    if (field == Field::Price || field == Field::Rate)
        recomputeTotalAndRemaining();
    else if (field == Field::Total)
        recomputeRateAndRemaining();
    emit changed();
}

void InstallmentEditState::setGroupId(const QString& id)
{
    m_groupId = id;
    emit changed();
}

QCoro::Task<> InstallmentEditState::pickEditImage()
{
    InstallmentDetailsState& details = m_details;
    ImagePicker* picker = details.context().imagePicker;
    if (!picker) {
        details.tell(QStringLiteral("لم يتم اختيار صورة"), false);
        co_return;
    }
    // The guard watches the details state, not the form: the photo is stored there, so it still
    // arrives if the form has closed during the pick.
    const ResumeGuard guard(&details);
    const Result<std::optional<PickedImage>> picked = co_await picker->pickFromGallery();
    if (guard.gone())
        co_return;
    if (!picked || !*picked || (*picked)->bytes.isEmpty()) {
        details.tell(QStringLiteral("لم يتم اختيار صورة"), false);
        co_return;
    }
    details.setItemImage(QString::fromLatin1((*picked)->bytes.toBase64()));
}

void InstallmentEditState::recomputeTotalAndRemaining()
{
    const double price = parseTypedAmount(text(Field::Price));
    const double rate = parseTypedAmount(text(Field::Rate));
    // Written as !(price > 0) so that NaN lands here too; without a price both derived fields are
    // cleared instead of showing 0.
    if (!(price > 0)) {
        setField(Field::Total, {});
        setField(Field::Remaining, {});
        return;
    }
    // The rate is a percentage of the price: 1000 at 20 gives 1000 + 20 * 1000 / 100 = 1200.
    const double total = price + rate * price / 100;
    setField(Field::Total, contractAmountText(total));
    setField(Field::Remaining, contractAmountText(remainingWithTotal(total)));
}

// Price 900 and total 1000 give the rate "11.11". The total stays as typed, since working it out
// again from the rounded rate would give 999.99.
void InstallmentEditState::recomputeRateAndRemaining()
{
    const double price = parseTypedAmount(text(Field::Price));
    const double total = parseTypedAmount(text(Field::Total));
    if (price > 0 && total > 0)
        setField(Field::Rate, QString::number((total / price - 1) * 100, 'f', 2));
    else
        setField(Field::Rate, {});
    setField(Field::Remaining, contractAmountText(remainingWithTotal(total)));
}

double InstallmentEditState::remainingWithTotal(double total) const
{
    // A payment moved to the bin leaves what is owed as it was, so the payments alone do not tell
    // it; an old row without a remaining amount or a total owes the total less the payments.
    const RowMap& row = m_details.row();
    const QVariant storedRemaining = row.value(QStringLiteral("remaining_amount"));
    const QVariant storedTotal = row.value(QStringLiteral("total_with_interest"));
    if (storedRemaining.isNull() || storedTotal.isNull())
        return std::max(0.0, total - m_details.totalPaid());
    // Only the change of the total counts: 700 remaining of a stored 1200 becomes 800 when the
    // total is 1300, while a total of 400 gives -100, raised to 0.
    return std::max(0.0, storedAmount(storedRemaining) + total - storedAmount(storedTotal));
}

// The first failing check decides the message. Price and total must be above 0, so text that reads
// as 0 already fails there; rate and monthly payment may be 0, so unreadable text has to be told
// apart from an empty field.
std::optional<QString> InstallmentEditState::refusal() const
{
    const double price = parseTypedAmount(text(Field::Price));
    const double remaining = parseTypedAmount(text(Field::Remaining));
    const double total = parseTypedAmount(text(Field::Total));
    if (remaining < 0)
        return QStringLiteral("لا يمكن أن يكون المبلغ المتبقي أقل من صفر");
    // An empty price or total would store a contract that owes nothing.
    if (!(price > 0))
        return QStringLiteral("سعر الشراء يجب أن يكون أكبر من صفر");
    if (!(total > 0))
        return QStringLiteral("أدخل المبلغ بعد الفائدة");
    if (total < price)
        return QStringLiteral("المبلغ بعد الفائدة لا يمكن أن يكون أقل من سعر الشراء");
    if (!readsAsAmount(text(Field::Rate)))
        return QStringLiteral("نسبة الفائدة غير صالحة، اكتبها بالأرقام");
    if (!readsAsAmount(text(Field::Monthly)))
        return QStringLiteral("القسط الشهري غير صالح، اكتبه بالأرقام");
    if (!editDateValue(text(Field::StartDate)))
        return QStringLiteral("تاريخ البدء غير صالح، اكتبه بالشكل yyyy-MM-dd");
    if (!editDateValue(text(Field::DueDate)))
        return QStringLiteral("تاريخ الاستحقاق غير صالح، اكتبه بالشكل yyyy-MM-dd");
    return std::nullopt;
}

// Expects texts that refusal() has passed: an unreadable date would become null here, just like an
// empty one. The paid sum is not sent.
RowMap InstallmentEditState::changeMap() const
{
    RowMap changes;
    changes.insert(QStringLiteral("item_type"), text(Field::Item).trimmed());
    changes.insert(QStringLiteral("sponsor_name"), text(Field::Sponsor).trimmed());
    changes.insert(QStringLiteral("group_id"), m_groupId.isEmpty() ? QVariant() : QVariant(m_groupId));
    changes.insert(QStringLiteral("sale_price"), parseTypedAmount(text(Field::Price)));
    changes.insert(QStringLiteral("interest_rate"), parseTypedAmount(text(Field::Rate)));
    changes.insert(QStringLiteral("total_with_interest"), parseTypedAmount(text(Field::Total)));
    changes.insert(QStringLiteral("monthly_payment"), parseTypedAmount(text(Field::Monthly)));
    changes.insert(QStringLiteral("start_date"), editDateValue(text(Field::StartDate)).value_or(QVariant()));
    changes.insert(QStringLiteral("due_date"), editDateValue(text(Field::DueDate)).value_or(QVariant()));
    changes.insert(QStringLiteral("notes"), text(Field::Notes).trimmed());
    changes.insert(QStringLiteral("remaining_amount"), parseTypedAmount(text(Field::Remaining)));
    if (const auto& image = m_details.itemImage(); image && !image->isEmpty())
        changes.insert(QStringLiteral("image_base64"), *image);
    return changes;
}

QCoro::Task<> InstallmentEditState::saveInstallmentEdit()
{
    InstallmentDetailsState& details = m_details;
    if (details.editSaving())
        co_return;
    // Set before the first wait, so a second tap returns above; the early exits clear it so that a
    // refused attempt can be repeated.
    details.setEditSaving(true);
    const std::optional<QString> userId = storedUserId(details.context().prefs);
    if (!userId) {
        details.setEditSaving(false);
        co_return;
    }
    if (const std::optional<QString> why = refusal()) {
        details.setEditSaving(false);
        details.tell(*why, true);
        co_return;
    }
    QVariantMap params;
    params.insert(QStringLiteral("p_installment_id"), details.row().value(QStringLiteral("id")));
    params.insert(QStringLiteral("p_user_id"), *userId);
    params.insert(QStringLiteral("p_changes"), changeMap().toVariantMap());

    // Without the details state nothing can be finished, but without the form only saved() is
    // dropped; hence two guards, and only the local reference is used after the call.
    const ResumeGuard detailsGuard(&details);
    const ResumeGuard guard(this);
    const Result<QVariant> reply =
        co_await details.context().backend.rpc(QStringLiteral("save_installment_edit"), params);
    if (detailsGuard.gone())
        co_return;
    // A failed call gives an empty map, so its error code is empty and refusalText() falls back to
    // the general message.
    const QVariantMap answer = reply ? reply->toMap() : QVariantMap();
    if (!reply || !answer.value(QStringLiteral("success")).toBool()) {
        details.setEditSaving(false);
        details.tell(refusalText(answer.value(QStringLiteral("error")).toString()), true);
        co_return;
    }
    if (!guard.gone())
        emit saved();
    details.tell(QStringLiteral("تم تعديل البيانات بنجاح"), false);
    details.noteContractSaved();
    // The card and the next edit start from what the store now holds.
    co_await details.reloadContract();
    if (detailsGuard.gone())
        co_return;
    co_await details.loadContractPayments();
    if (detailsGuard.gone())
        co_return;
    // Released only after both reloads, so no new save starts from the amounts held before this
    // one.
    details.setEditSaving(false);
}

} // namespace velto::installments
