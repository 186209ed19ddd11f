/*
 * Carries out the message and call actions of a list row. sendDueMessageAction asks first and then
 * runs sendDueMessage, which gets a plan from planDueMessage and either opens its link or shows
 * why it could not. Both may resume after the list has closed, so they check a page guard before
 * showing anything. callCustomer waits for nothing and finishes within the call.
 */
#include "home/lists/DueMessage.h"

#include "common/AppContext.h"
#include "common/ExternalUrl.h"
#include "core/Diagnostics.h"
#include "home/lists/DueMessageConfirmDialog.h"
#include "home/lists/DueMessageText.h"
#include "home/lists/NoPhoneDialog.h"
#include "platform/ExternalLinks.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QPointer>
#include <QUrl>

namespace velto::home {

namespace {

// The lists' snack bars: the default look, 4 seconds.
void tell(const QWidget* list, const QString& text)
{
    ui::SnackBarOptions options;
    options.text = text;
    options.durationSeconds = 4;
    ui::showSnackBar(list, options);
}

} // namespace

QCoro::Task<> sendDueMessageAction(QWidget* list, AppContext& context, RowMap row)
{
    const ui::PageGuard guard(list);
    const bool yes = co_await DueMessageConfirmDialog::ask(list, row);
    if (!yes || guard.gone())
        co_return;
    // The row is copied, not moved, because the snack bar below still names the customer from it.
    const bool opened = co_await sendDueMessage(list, context, row);
    // Nothing is said on false: sendDueMessage has already shown a notice where its outcome has
    // one.
    if (opened && !guard.gone())
        tell(list, QStringLiteral("تم إرسال رسالة إلى ") + dueCustomerName(row));
}

QCoro::Task<bool> sendDueMessage(QWidget* list, AppContext& context, RowMap row)
{
    const ui::PageGuard guard(list);
    const QPointer<QWidget> on(list);
    AppContext& ctx = context;
    const DueMessagePlan plan = co_await planDueMessage(ctx, std::move(row));
    switch (plan.kind) {
    // Ends without a notice; planDueMessage has logged the reason.
    case DueMessagePlan::Kind::Stopped:
        co_return false;
    case DueMessagePlan::Kind::NoPhone:
        if (!guard.gone())
            NoPhoneDialog::show(on);
        co_return false;
    case DueMessagePlan::Kind::Failed:
        if (!guard.gone())
            tell(on, plan.error);
        co_return false;
    case DueMessagePlan::Kind::Ready:
        break;
    }
    // Full encoding sends the Arabic text and its line breaks as percent escapes. The link is
    // opened even if the list has closed meanwhile; just the notices depend on the guard.
    const Status opened = openExternalUrl(ctx.links, plan.link.toString(QUrl::FullyEncoded));
    if (!opened.ok()) {
        diag::log(QStringLiteral("❌ خطأ في فتح واتساب: ") + opened.error().message);
        if (!guard.gone())
            tell(on, QStringLiteral("حدث خطأ أثناء فتح واتساب"));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> callCustomer(QWidget* list, AppContext& context, RowMap row)
{
    const QString stored = row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_phone"));
    // A phone that is missing or blank gets its own text; one that is present but gives no usable
    // link falls to the general failure below.
    if (stored.trimmed().isEmpty()) {
        tell(list, QStringLiteral("لا يوجد رقم هاتف لهذا العميل"));
        co_return;
    }
    // Only the digits and a leading "+" of the stored text reach the link.
    const QString link = customerCallLink(row);
    if (link.isEmpty() || !context.links || !context.links->openUrl(QUrl(link, QUrl::StrictMode)))
        tell(list, QStringLiteral("تعذر إجراء الاتصال"));
    co_return;
}

} // namespace velto::home
