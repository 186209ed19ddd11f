/*
 * Finds the store data printed on a receipt, trying the local preference copy first and the
 * backend only when that copy is incomplete. A complete backend row is written back into the
 * preferences, so a later call can answer without a request. The name, phones and notes are shared
 * by both kinds of screen, while each kind has a logo key of its own. The context is used by
 * reference across the wait for the backend, so it must outlive the task.
 */
#include "receipts/StoreHeader.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "platform/PreferenceStore.h"

namespace velto::receipts {

namespace {

// A header needs these three; without any of them the receipt prints no store data at all.
bool complete(const QString& name, const QString& phone1, const QString& notes)
{
    return !name.isEmpty() && !phone1.isEmpty() && !notes.isEmpty();
}

// A preference text as stored; a null value when the key is absent (or holds another type).
QVariant storedText(const PreferenceStore& prefs, const QString& key)
{
    const Result<std::optional<QString>> value = prefs.getText(key);
    if (!value.ok() || !value->has_value())
        return QVariant();
    return **value;
}

// A failed write is logged and goes no further: the caller still gets the header just read, and an
// incomplete copy only means that the next call asks the backend again.
void keepCopy(PreferenceStore& prefs, const QString& key, const QString& value)
{
    if (const Status written = prefs.setText(key, value); !written)
        diag::log(QStringLiteral("⚠️ تعذر حفظ نسخة بيانات الوصل: ") +
                  written.error().message);
}

} // namespace

QString storeLogoKey(StoreHeaderCopy copy)
{
    return copy == StoreHeaderCopy::Handheld ? prefkey::handheldReceiptLogo : prefkey::desktopReceiptLogo;
}

QCoro::Task<Result<std::optional<StoreHeader>>> loadStoreHeader(AppContext& context, StoreHeaderCopy copy)
{
    PreferenceStore& prefs = context.prefs;
    BackendClient& backend = context.backend;
    const std::optional<QString> userId = storedUserId(prefs);
    if (!userId)
        co_return std::optional<StoreHeader>();

    const QString logoKey = storeLogoKey(copy);
    const QString name = prefs.text(prefkey::storeName);
    const QString phone1 = prefs.text(prefkey::storePhone1);
    const QString notes = prefs.text(prefkey::storeNotes);
    // The second phone and the logo do not count towards completeness. They go in as stored, null
    // when absent, and do not cause a request by themselves.
    if (complete(name, phone1, notes)) {
        StoreHeader header;
        header.insert(prefkey::storeName, name);
        header.insert(prefkey::storePhone1, phone1);
        header.insert(prefkey::storePhone2, storedText(prefs, prefkey::storePhone2));
        header.insert(prefkey::storeNotes, notes);
        header.insert(logoKey, storedText(prefs, logoKey));
        co_return std::optional<StoreHeader>(header);
    }

    QueryBuilder request = backend.from(QStringLiteral("print_settings"));
    request.select().eq(QStringLiteral("user_id"), *userId);
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    // A failed read is passed on as an error, whereas a missing or incomplete row is a normal
    // result without a header, so callers can tell the two apart.
    if (!row.ok())
        co_return row.error();
    if (!row->has_value())
        co_return std::optional<StoreHeader>();
    const RowMap& settings = **row;
    if (!complete(settings.text(prefkey::storeName), settings.text(prefkey::storePhone1),
                  settings.text(prefkey::storeNotes)))
        co_return std::optional<StoreHeader>();

    // The copy is only ever written from a complete row, so a later opening finds it whole.
    keepCopy(prefs, prefkey::storeName, settings.text(prefkey::storeName));
    keepCopy(prefs, prefkey::storePhone1, settings.text(prefkey::storePhone1));
    keepCopy(prefs, prefkey::storePhone2, settings.text(prefkey::storePhone2));
    keepCopy(prefs, prefkey::storeNotes, settings.text(prefkey::storeNotes));
    keepCopy(prefs, logoKey, settings.text(logoKey));
    // This path hands over the whole row with all the columns it came with; the preference path
    // above fills in five keys only.
    co_return std::optional<StoreHeader>(settings);
}

} // namespace velto::receipts
