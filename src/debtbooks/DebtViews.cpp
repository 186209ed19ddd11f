/*
 * Gathers the notices, confirmations and loading view that the debt screens share. Deleting takes
 * two steps in a fixed order: the password dialog first, then the countdown, and a refusal at the
 * first ends the flow. Failures inside the password dialog use the same red bar as the other debt
 * failures.
 */
#include "debtbooks/DebtViews.h"

#include "common/AppContext.h"
#include "common/views/DeleteCountdownDialog.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/PasswordConfirmDialog.h"
#include "debtbooks/DebtBookRules.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace velto::debtbooks {

void showDebtPageError(const QWidget* anchor, const QString& message)
{
    ui::SnackBarOptions options;
    options.text = message;
    options.background = ui::Theme::lateRed;
    options.icon = QStringLiteral("error_outline");
    options.cornerRadius = 12;
    options.durationSeconds = 4;
    ui::showSnackBar(anchor, options);
}

void showDebtNotice(const QWidget* anchor, const Notice& notice)
{
    if (notice.kind() == Notice::Kind::Failure)
        showDebtPageError(anchor, notice.text());
    else
        showNotice(anchor, notice);
}

QCoro::Task<bool> confirmDebtPassword(QWidget* anchor, AppContext& context)
{
    // Starts as false and turns true only when the dialog runs the callback, so a dialog closed in
    // another way answers false. The callback shares ownership of the flag, which keeps it valid
    // for as long as a copy of the callback exists.
    auto confirmed = std::make_shared<bool>(false);
    PasswordConfirmDialog::Options options;
    options.title = QStringLiteral("تأكيد الحذف");
    options.prompt = QStringLiteral("أدخل كلمة المرور للمتابعة");
    options.showMessage = [](QWidget* at, const QString& message) { showDebtPageError(at, message); };
    options.failureText = [](const Error& error) {
        return QStringLiteral("حدث خطأ أثناء التحقق: ") + debtErrorText(error);
    };
    options.noIdentityMessage = QStringLiteral("تعذر العثور على المستخدم الحالي");
    options.cancelWaitsForTheCheck = true;
    // Built before the await: g++ 12 destroys a lambda made inside a co_await expression twice.
    const std::function<void()> confirm = [confirmed] { *confirmed = true; };
    co_await PasswordConfirmDialog::open(anchor, context, confirm, options);
    co_return *confirmed;
}

// The texts are taken by value because the coroutine reads them after its first wait, when
// references to a caller's temporaries could be dead.
QCoro::Task<bool> confirmDebtDeletion(QWidget* anchor, AppContext& context, QString title, QString question,
                                      QString name, QString warning)
{
    const ui::PageGuard guard(anchor);
    const bool confirmed = co_await confirmDebtPassword(anchor, context);
    // The anchor may have been destroyed while the password dialog was open; the countdown must
    // not be opened over it then.
    if (!confirmed || guard.gone())
        co_return false;
    // The message is HTML, so each text is escaped and a name such as "A<b>" appears as typed. The
    // colour is put into its own fragment before the joining, so a "%1" inside a name or question
    // is not replaced.
    const QString message =
        question.toHtmlEscaped() +
        QStringLiteral("<br><span style=\"color:%1\">(").arg(ui::Theme::cancelRed.name()) +
        name.toHtmlEscaped() + QStringLiteral(")</span><br><br>") + warning.toHtmlEscaped();
    co_return co_await DeleteCountdownDialog::ask(anchor, message, title);
}

void showComingLater(const QWidget* anchor, const QString& what)
{
    showNotice(anchor, Notice::plain(what + QStringLiteral(" — قريبًا في التحديث القادم")));
}

QWidget* debtLoadingView(const QString& text, QWidget* parent, int gap)
{
    // Equal stretches above and below keep the figure and its text in the middle of whatever
    // height the view gets.
    auto* view = new QWidget(parent);
    auto* c = new QVBoxLayout(view);
    c->addStretch();
    c->addWidget(new ui::IconFigure(QStringLiteral("manage_search"), ui::Theme::primary, 200,
                                    ui::IconFigure::Motion::Repeat, view),
                 0, Qt::AlignHCenter);
    if (gap > 0)
        c->addSpacing(gap);
    QLabel* label = ui::centredLabel(text, 16, QFont::Bold, view);
    ui::setTextColour(label, ui::Theme::primary);
    c->addWidget(label);
    c->addStretch();
    return view;
}

} // namespace velto::debtbooks
