/*
 * Turns the text typed in the new-contract form into one row of the backend's "installments"
 * table, or into the message that says why there is none. saveInstallment drives the rest: it
 * reads the stored user id, tests the draft, asks the backend for the settings and, when these
 * demand it, for an open contract, prepares the photo, compares the amounts and resolves the
 * group's name to its id. newInstallmentRow then builds the row. Nothing is kept between calls,
 * and the insert comes last, so leaving at an earlier step writes no contract.
 */
#include "installments/contracts/InstallmentSave.h"

#include "backend/BackendClient.h"
#include "common/Identity.h"
#include "common/UserSettings.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "customers/AttachmentImages.h"
#include "platform/Files.h"

namespace velto::installments {

namespace {

constexpr int kSnackMs = 4000;
constexpr int kSavedSnackMs = 3000;
constexpr int kItemPhotoQuality = 85;

// A whole number typed with "," between thousands; 0 when it does not read.
qint64 wholeAmount(const QString& text)
{
    // Text that does not read and a typed zero look the same from here on, so the comparisons in
    // saveInstallment take both as 0.
    return readTypedWholeNumber(text).value_or(0);
}

double storedRate(const QString& text)
{
    return parseTypedAmount(text);
}

// The device's local time without a zone (Qt's ISO form of a local time would add the offset).
QString localIso(const QDateTime& moment)
{
    // The quotes keep the T a literal letter instead of a format code; 14:07:09.005 ends up as
    // "T14:07:09.005" after the day.
    return moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QVariant textOrNull(const std::optional<QString>& text)
{
    // An absent value becomes an invalid QVariant, which stays distinct from an empty string.
    return text ? QVariant(*text) : QVariant();
}

bool requiredFieldsFilled(const InvoiceDraft& draft)
{
    // The selling price is not tested here. One that does not read counts as 0 later, so with a
    // periodic payment of 500 the save ends in periodicAboveSale (0 < 500). The installment type
    // is left out too, because it has a message of its own.
    return draft.customerId && !draft.item.trimmed().isEmpty() && !draft.purchase.trimmed().isEmpty() &&
           !draft.periodic.trimmed().isEmpty() && draft.startDate && draft.dueDate;
}

// True when the customer still owes on a contract of this merchant; a failed check lets the save
// go on.
QCoro::Task<bool> hasOpenContract(BackendClient& backend, QString userId, QString customerId)
{
    // Only the existence of a row matters, so one id is enough. The filter is "not 0" on the
    // remaining amount, which leaves fully paid contracts out of the answer.
    QueryBuilder request = backend.from(QStringLiteral("installments"));
    request.select(QStringLiteral("id"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("customer_id"), customerId)
        .neq(QStringLiteral("remaining_amount"), 0)
        .limit(1);
    const Result<RowList> rows = co_await request.execute();
    if (!rows) {
        diag::log(QStringLiteral("⚠️ خطأ أثناء التحقق من التكرار: ") +
                  rows.error().toString());
        co_return false;
    }
    co_return !rows->isEmpty();
}

} // namespace

InstallmentSaveOutcome InstallmentSaveOutcome::saved()
{
    return {Kind::Saved, QStringLiteral("✔️ تم إضافة القسط بنجاح"), kSavedSnackMs};
}

InstallmentSaveOutcome InstallmentSaveOutcome::snack(const QString& text)
{
    return {Kind::Snack, text, kSnackMs};
}

InstallmentSaveOutcome InstallmentSaveOutcome::refusal(const QString& reason)
{
    return {Kind::Refusal, reason, 0};
}

QCoro::Task<Result<std::optional<QString>>>
findGroupIdByName(BackendClient& backend, std::optional<QString> groupName, QString userId)
{
    // Without a name the backend is not asked, and the empty id is a success, not an error.
    if (!groupName)
        co_return std::optional<QString>();
    QueryBuilder request = backend.from(QStringLiteral("groups"));
    request.select(QStringLiteral("id"))
        .eq(QStringLiteral("group_name"), *groupName)
        .eq(QStringLiteral("user_id"), userId)
        .limit(1);
    const Result<RowList> rows = co_await request.execute();
    // A failed request stays apart from a name that matches no group: the first makes
    // saveInstallment give up, the second lets it store the contract without a group.
    if (!rows)
        co_return rows.error();
    if (rows->isEmpty())
        co_return std::optional<QString>();
    co_return std::optional<QString>(rows->first().text(QStringLiteral("id")));
}

// Each failure in here ends in "no photo" and never in an error for the caller, so a bad picture
// cannot stop the contract from being saved.
std::optional<QString> preparedItemImage(const Files* files, const std::optional<QString>& path)
{
    if (!path || !files)
        return std::nullopt;
    const Result<QByteArray> bytes = files->readAll(*path);
    if (!bytes) {
        diag::log(QStringLiteral("⚠️ خطأ أثناء معالجة الصورة: ") +
                  bytes.error().toString());
        return std::nullopt;
    }
    if (bytes->isEmpty())
        return std::nullopt;
    const Result<QString> stored = customers::storedPhotoBase64(*bytes, kItemPhotoQuality);
    if (!stored) {
        // A file that is not a picture gives no photo without a word; an encoder failure is told.
        if (stored.error().code != QLatin1String("image_unreadable"))
            diag::log(QStringLiteral("⚠️ خطأ أثناء معالجة الصورة: ") +
                      stored.error().toString());
        return std::nullopt;
    }
    return *stored;
}

RowMap newInstallmentRow(const InvoiceDraft& draft, const QString& userId,
                         const std::optional<QString>& groupId, const std::optional<QString>& image)
{
    const qint64 sale = wholeAmount(draft.sale);
    const QString rate = draft.rate.trimmed();
    RowMap row;
    row.insert(QStringLiteral("customer_id"), textOrNull(draft.customerId));
    row.insert(QStringLiteral("sponsor_name"), draft.guarantor.trimmed());
    row.insert(QStringLiteral("group_id"), textOrNull(groupId));
    row.insert(QStringLiteral("item_type"), draft.item.trimmed());
    row.insert(QStringLiteral("notes"), draft.notes.trimmed());
    row.insert(QStringLiteral("image_base64"), textOrNull(image));
    // The column names differ from the draft's: sale_price takes the purchase price and
    // total_with_interest the selling price. A purchase of "1,000" and a sale of "1,200" are
    // stored as 1000 and 1200 in that order.
    row.insert(QStringLiteral("sale_price"), wholeAmount(draft.purchase));
    row.insert(QStringLiteral("interest_rate"), rate.isEmpty() ? 0.0 : storedRate(rate));
    row.insert(QStringLiteral("total_with_interest"), sale);
    row.insert(QStringLiteral("monthly_payment"), wholeAmount(draft.periodic));
    // A new contract owes its whole selling price.
    row.insert(QStringLiteral("remaining_amount"), sale);
    row.insert(QStringLiteral("start_date"),
               draft.startDate ? QVariant(localIso(*draft.startDate)) : QVariant());
    row.insert(QStringLiteral("due_date"), draft.dueDate ? QVariant(localIso(*draft.dueDate)) : QVariant());
    row.insert(QStringLiteral("user_id"), userId);
    row.insert(QStringLiteral("installment_type"), textOrNull(draft.installmentType));
    // Without a key the column is left out of the row altogether, not sent as an empty text.
    if (!draft.requestKey.isEmpty())
        row.insert(QStringLiteral("request_key"), draft.requestKey);
    return row;
}

// The draft is taken by value, so the coroutine works on its own copy and edits made in the form
// during the awaits do not reach the row.
QCoro::Task<InstallmentSaveOutcome> saveInstallment(BackendClient& backend, const PreferenceStore& prefs,
                                                    const Files* files, InvoiceDraft draft)
{
    const Result<std::optional<QString>> stored = readStoredUserId(prefs);
    if (!stored) {
        // A store that cannot be read is not a device without a merchant: the merchant is told
        // the data could not be loaded, not that nobody is signed in.
        diag::log(QStringLiteral("⚠️ خطأ في SharedPreferences: ") + stored.error().toString());
        co_return InstallmentSaveOutcome::snack(QStringLiteral("حدث خطأ أثناء تحميل بيانات المستخدم"));
    }
    const std::optional<QString> userId = *stored;
    if (!userId)
        co_return InstallmentSaveOutcome::snack(QStringLiteral("لم يتم العثور على المستخدم."));
    if (!requiredFieldsFilled(draft))
        co_return InstallmentSaveOutcome::refusal(refusal::missingFields);
    if (!draft.installmentType)
        co_return InstallmentSaveOutcome::snack(
            QStringLiteral("يرجى اختيار نوع القسط (يومي / أسبوعي / شهري) قبل الحفظ"));

    // A failed read and a merchant without settings end with the same message; only the failure is
    // logged. The save cannot go on without settings, since they decide whether the open-contract
    // check runs.
    const Result<std::optional<UserSettings>> settings = co_await readUserSettings(backend, *userId);
    if (!settings)
        diag::log(QStringLiteral("❌ خطأ أثناء جلب إعدادات المستخدم: ") + settings.error().toString());
    if (!settings || !settings->has_value())
        co_return InstallmentSaveOutcome::snack(QStringLiteral("لم يتم العثور على إعدادات المستخدم"));
    if ((*settings)->noDuplicateInstallments) {
        // The customer id can be dereferenced because requiredFieldsFilled has already turned away
        // a draft without one.
        const bool open = co_await hasOpenContract(backend, *userId, *draft.customerId);
        if (open)
            co_return InstallmentSaveOutcome::refusal(refusal::openContract);
    }

    const std::optional<QString> image = preparedItemImage(files, draft.imagePath);

    const qint64 purchase = wholeAmount(draft.purchase);
    const qint64 periodic = wholeAmount(draft.periodic);
    const qint64 sale = wholeAmount(draft.sale);
    // Equal amounts pass: a sale of 500 with a periodic payment of 500 is a contract paid off in
    // one go.
    if (sale < periodic)
        co_return InstallmentSaveOutcome::refusal(refusal::periodicAboveSale);
    if (parseDigits(draft.sale) < purchase)
        co_return InstallmentSaveOutcome::refusal(refusal::saleBelowPurchase);

    const Result<std::optional<QString>> groupId =
        co_await findGroupIdByName(backend, draft.groupName, *userId);
    // Carries the failure of either the group lookup or the insert to the single test below. When
    // the lookup fails the insert is not tried, so a contract is not stored without the group the
    // merchant chose.
    Status inserted;
    if (groupId) {
        const RowMap row = newInstallmentRow(draft, *userId, *groupId, image);
        QueryBuilder request = backend.from(QStringLiteral("installments"));
        request.insert(row);
        const Result<RowList> done = co_await request.execute();
        if (!done)
            inserted = done.error();
    } else {
        inserted = groupId.error();
    }
    // The merchant reads one general text for both failures; the actual error goes only to the
    // log.
    if (!inserted) {
        diag::log(QStringLiteral("❌ خطأ أثناء حفظ القسط: ") + inserted.error().toString());
        co_return InstallmentSaveOutcome::refusal(refusal::connection);
    }
    co_return InstallmentSaveOutcome::saved();
}

} // namespace velto::installments
