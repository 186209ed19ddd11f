/*
 * Leads the user through deleting an account: reason, warning, biometric check, typed phrase, then
 * the deletion itself. Each step runs only if the one before was confirmed, and stopping early
 * answers nullopt. One flow object carries the reason and the state across all steps.
 */
#include "app/account/AccountDeletionDialogs.h"

#include "app/account/DeletionPhraseDialog.h"
#include "app/account/DeletionReasonDialog.h"
#include "app/account/DeletionWarningDialog.h"
#include "common/views/NoticeSnackBar.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QPointer>

namespace velto::app {

namespace {

ui::DialogOptions deletionDialogOptions()
{
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.cornerRadius = 20;
    options.durationMs = 500;
    return options;
}

} // namespace

QCoro::Task<std::optional<Notice>> runAccountDeletion(QWidget* anchor, AppContext& context)
{
    // The screen may close during any co_await, so the guard is tested after each step before the
    // anchor is used again.
    const ui::PageGuard guard(anchor);
    AccountDeletionFlow flow(context);
    // The connection ends with the anchor, so no notice reaches a closed screen.
    QObject::connect(&flow, &AccountDeletionFlow::notice, anchor,
                     [anchor](const Notice& n) { showNotice(anchor, n); });
    std::optional<Notice> farewell;
    // farewell and flow live in the same coroutine frame, so the captured reference stays valid
    // while the flow can signal.
    QObject::connect(&flow, &AccountDeletionFlow::accountDeleted, &flow,
                     [&farewell](const Notice& n) { farewell = n; });

    const QVariant reason =
        co_await ui::showDialog(anchor, new DeletionReasonDialog, deletionDialogOptions());
    // Tests for validity, not content: an empty reason text still counts as an answer.
    if (guard.gone() || !reason.isValid())
        co_return std::nullopt;
    flow.setReason(reason.toString());
    const QVariant warned =
        co_await ui::showDialog(anchor, new DeletionWarningDialog, deletionDialogOptions());
    if (guard.gone() || !warned.toBool())
        co_return std::nullopt;
    if (!co_await flow.confirmDeletionBiometric() || guard.gone())
        co_return std::nullopt;
    const QVariant typed =
        co_await ui::showDialog(anchor, new DeletionPhraseDialog(flow), deletionDialogOptions());
    if (guard.gone() || !typed.toBool())
        co_return std::nullopt;
    co_await flow.deleteMerchantAccount();
    // Still nullopt unless accountDeleted was signalled during the deletion.
    co_return farewell;
}

} // namespace velto::app
