/*
 * Builds the card shown after a failed sign-in, a single column of figure, title, message and
 * close button. open creates the card with its message and hands it to ui::showDialog, while the
 * button ends it through ui::closeOverlay.
 */
#include "app/signin/LoginErrorDialog.h"

#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::app {

LoginErrorDialog::LoginErrorDialog(QWidget* parent, const QString& text) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginErrorDialog"));
    setFixedWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(10);
    // Our own still figure in place of the error animation.
    auto* figure = ui::iconLabel(QStringLiteral("error_outline"), ui::Theme::red, 96, this);
    figure->setFixedHeight(120);
    figure->setAlignment(Qt::AlignCenter);
    column->addWidget(figure, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("خطأ في تسجيل الدخول "), this);
    title->setFont(ui::Theme::pixelFont(20, QFont::Bold));
    ui::setTextColour(title, ui::Theme::primary);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // An empty text selects the general advice. LoginScreen passes its own text for empty fields
    // and for too many attempts, and none for other failures.
    auto* body = new QLabel(!text.isEmpty() ? text
                                            : QStringLiteral("تأكد من اسم المستحدم و كلمة المرور اذا كنت "
                                                             "متأكد من البيانات ولا يمكنك "
                                                             "تسجيل الدخول تواصل مع المبرمج!"),
                            this);
    body->setObjectName(QStringLiteral("loginErrorText"));
    body->setFont(ui::Theme::pixelFont(14));
    // The width is fixed, so a longer message has to wrap and make the card taller.
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    auto* close = new ui::FilledButton(QStringLiteral("اغلاق النافذة "), ui::Theme::red, QString(), this);
    close->setObjectName(QStringLiteral("loginErrorClose"));
    column->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<void> LoginErrorDialog::open(QWidget* anchor, QString text)
{
    ui::DialogOptions look;
    // A tap beside the card does not close it; the button or Escape does.
    look.barrierDismissible = false;
    look.escapeDismissible = true;
    look.durationMs = 700;
    look.transition = ui::DialogTransition::FadeScale;
    auto* dialog = new LoginErrorDialog(nullptr, text);
    // A caller that awaits open goes on only after showDialog has finished, so code placed after
    // the call runs when the dialog is over.
    co_await ui::showDialog(anchor, dialog, look);
}

} // namespace velto::app
