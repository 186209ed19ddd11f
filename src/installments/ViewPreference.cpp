/*
 * Reads and writes the chosen installments view, with the local preferences as the copy that is
 * read back. Saving goes through the device, then a lookup of the user's backend row, then an
 * update or an insert, and the first step that fails ends it with that step's error.
 */
#include "installments/ViewPreference.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "platform/PreferenceStore.h"

namespace velto::installments {

InstallmentsViewKind storedInstallmentView(const PreferenceStore& prefs)
{
    return installmentViewFromText(prefs.text(prefkey::installmentView));
}

QCoro::Task<Status> saveInstallmentViewPreference(AppContext& context, InstallmentsViewKind view)
{
    const QString viewText = installmentViewText(view);
    // The device first: the shell reads it at the next selection of the tab, whatever the
    // backend answers.
    if (Status stored = context.prefs.setText(prefkey::installmentView, viewText); !stored)
        co_return stored;
    const std::optional<QString> userId = storedUserId(context.prefs);
    // Success, since the device already holds the choice.
    if (!userId)
        co_return Status{};

    const QString table = QStringLiteral("installment_view_preferences");
    const QString userColumn = QStringLiteral("user_id");
    QueryBuilder read = context.backend.from(table);
    read.select(QStringLiteral("id")).eq(userColumn, *userId);
    // The lookup only decides between update and insert; finding no row is not an error here.
    const Result<std::optional<RowMap>> found = co_await read.maybeSingle();
    if (!found)
        co_return found.error();

    const QString now = context.clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    QueryBuilder write = context.backend.from(table);
    if (found->has_value()) {
        const RowMap values{{QStringLiteral("view_type"), viewText}, {QStringLiteral("updated_at"), now}};
        // Only the view and the update time are sent, so the row keeps its creation time. The
        // filter limits the write to this user's row.
        write.update(values).eq(userColumn, *userId);
    } else {
        const RowMap row{{userColumn, *userId},
                         {QStringLiteral("view_type"), viewText},
                         {QStringLiteral("created_at"), now},
                         {QStringLiteral("updated_at"), now}};
        write.insert(row);
    }
    const Result<RowList> written = co_await write.execute();
    if (!written)
        co_return written.error();
    co_return Status{};
}

} // namespace velto::installments
