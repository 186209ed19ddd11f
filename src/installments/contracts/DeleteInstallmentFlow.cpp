/*
 * Runs the two ways of deleting a contract from the screen, each as a chain of awaited steps that
 * stops at the first refusal. Both refuse an open contract first, then ask for confirmation,
 * delete, reload a list that no longer matches, and report the result. A PageGuard made before the
 * first suspension is asked after each wait, because the screen may have closed meanwhile and must
 * then not be touched.
 */
#include "installments/contracts/DeleteInstallmentFlow.h"

#include "common/views/DeleteCountdownDialog.h"
#include "common/views/PasswordConfirmDialog.h"
#include "installments/InstallmentDeleteConfirmDialog.h"
#include "installments/InstallmentRow.h"
#include "installments/contracts/InstallmentDeletion.h"
#include "ui/Page.h"
#include "ui/SnackBar.h"

namespace velto::installments {

namespace {

void showOutcome(const QWidget* screen, const DeleteOutcome& outcome)
{
    // An empty text means there is nothing to tell, as with the default outcome returned when no
    // user id is stored.
    if (outcome.text.isEmpty())
        return;
    ui::SnackBarOptions options;
    options.text = outcome.text;
    options.durationSeconds = 4;
    // Only a real deletion is green; already gone, refused and failed are all red.
    options.style = outcome.kind == DeleteOutcome::Kind::Deleted ? ui::SnackBarOptions::Style::Green
                                                                 : ui::SnackBarOptions::Style::Red;
    ui::showSnackBar(screen, options);
}

// The store answered from its stored row: after a deletion, and also when the contract was gone
// already or still owes, the list on screen no longer matches it. A failure changed nothing.
bool showsStaleList(const DeleteOutcome& outcome)
{
    return outcome.kind != DeleteOutcome::Kind::Failed;
}

// A contract that still owes is refused before any dialog opens; the store checks again on its
// stored row.
bool refusedByGuard(const QWidget* screen, const RowMap& row)
{
    if (!isOpen(row))
        return false;
    ui::SnackBarOptions refused;
    refused.text = remainingRefusalText();
    refused.durationSeconds = 4;
    ui::showSnackBar(screen, refused);
    return true;
}

} // namespace

// `row` is copied into the coroutine, but `context` is a reference and is used after the dialog,
// so it must outlive the whole flow.
QCoro::Task<> deleteFromInstallmentsWindow(QWidget* screen, AppContext& context, RowMap row,
                                           std::function<QCoro::Task<>()> reload)
{
    if (refusedByGuard(screen, row))
        co_return;
    const ui::PageGuard guard(screen);
    const bool yes = co_await InstallmentDeleteConfirmDialog::ask(screen, row);
    if (guard.gone() || !yes)
        co_return;
    const DeleteOutcome outcome = co_await deleteInstallmentWithArchive(context, row);
    // A screen closed during the deletion skips only the reload and the message; the deletion
    // itself is not undone.
    if (guard.gone())
        co_return;
    if (showsStaleList(outcome) && reload) {
        // The reload is awaited, so the message appears over the refreshed list, and this extra
        // wait needs its own guard check.
        co_await reload();
        if (guard.gone())
            co_return;
    }
    showOutcome(screen, outcome);
}

QCoro::Task<> deleteFromCustomerPage(QWidget* screen, AppContext& context, RowMap row,
                                     std::function<void()> reload)
{
    if (refusedByGuard(screen, row))
        co_return;
    const ui::PageGuard guard(screen);
    PasswordConfirmDialog::Options options;
    options.prompt = QStringLiteral("أدخل كلمة مرور حسابك لحذف القسط");
    options.transition = ui::DialogTransition::ZoomIn;
    // The callback sets this local by reference, which holds because the coroutine's frame lives
    // on while the dialog is awaited. Closing the dialog without a confirmed password leaves it
    // false and ends the flow.
    bool verified = false;
    std::function<void()> confirmed = [&verified] { verified = true; };
    co_await PasswordConfirmDialog::open(screen, context, std::move(confirmed), options);
    if (guard.gone() || !verified)
        co_return;
    const QString message = QStringLiteral("سيتم حذف هذا القسط نهائيًا بما في ذلك المبالغ المسددة لهذا "
                                           "القسط.\n\nهل ترغب في المتابعة؟");
    const bool yes = co_await DeleteCountdownDialog::ask(screen, message);
    if (guard.gone() || !yes)
        co_return;
    const DeleteOutcome outcome = co_await deleteInstallmentWithArchive(context, row);
    if (guard.gone())
        co_return;
    // This reload is a plain call with no wait, so the guard's last answer still holds for the
    // message below.
    if (showsStaleList(outcome) && reload)
        reload();
    showOutcome(screen, outcome);
}

} // namespace velto::installments
