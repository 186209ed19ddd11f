/*
 * Lays out the sign-in page for either kind of account and drives it from a LoginState of its own.
 * Edits flow from the fields into the state, and the state's changed signal leads back to render,
 * which sets the button, the ring and the password's visibility. submit shows the field errors,
 * validates, awaits loginWithPhone and then either replaces the pages or opens the error dialog.
 * The kind given at construction decides the sign-up flow, the home page, the link to the
 * customers' sign-in and whether a back arrow may appear.
 */
#include "app/signin/LoginScreen.h"

#include "app/account/SignUpScreen.h"
#include "app/shell/MainShell.h"
#include "app/signin/LoginErrorDialog.h"
#include "app/startup/StartScreens.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/views/ProgressRing.h"
#include "core/Diagnostics.h"
#include "ui/BackBar.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/PhoneField.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::app {

namespace {

// A missing text hides the label altogether. That hidden state is also read back: the text
// handlers take it to mean that no message is being followed.
void setShown(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

namespace {

QPushButton* linkButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* link = new QPushButton(text, parent);
    link->setObjectName(name);
    link->setFlat(true);
    link->setProperty("flat", true);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

} // namespace

// The state is a child of the page and is deleted with it. It exists before the body runs, so the
// handlers connected there can rely on it.
LoginScreen::LoginScreen(AppContext& context, IdentityKind kind, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new LoginState(context, kind, this))
{
    const bool merchant = kind == IdentityKind::Merchant;
    // Both kinds may stand in the navigator at once, so each gets its own object name.
    setObjectName(merchant ? QStringLiteral("LoginScreen") : QStringLiteral("CustomerLoginScreen"));
    setTitle(QStringLiteral("تسجيل الدخول"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);

    // The back arrow at the reading start, the support button in the other corner.
    auto* top = new QHBoxLayout;
    m_back = ui::backButton(this, ui::Theme::primary, this);
    // Whether the arrow belongs here depends on the page's place in the navigator, which showEvent
    // looks up.
    m_back->hide();
    top->addWidget(m_back);
    auto* support = new QToolButton(this);
    support->setObjectName(QStringLiteral("supportButton"));
    support->setIcon(ui::icon(QStringLiteral("support_agent"), ui::Theme::primary, 24));
    support->setIconSize(QSize(24, 24));
    ui::makeRoundButton(support, ui::Theme::background, 48);
    top->addStretch();
    top->addWidget(support);
    outer->addLayout(top);
    connect(support, &QToolButton::clicked, this, [this] {
        if (ui::Page* about = makeAboutScreen(m_context); about && navigator())
            navigator()->push(about);
    });

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("loginCard"));
    ui::setSurface(card, ui::Theme::background, 24);
    // Kept because resizeEvent sets the card's width and greatest height from the page's size.
    m_card = card;
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(ui::Theme::shade(40));
    card->setGraphicsEffect(shadow);
    // Equal stretches above and below keep the card in the middle of the height left under the top
    // row.
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 24, 28, 24);
    auto* title = new QLabel(QStringLiteral("تسجيل الدخول"), card);
    title->setFont(ui::Theme::pixelFont(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(title);
    cardLayout->addWidget(ui::horizontalDivider(card));

    // The card grows with the messages under the fields; the form scrolls only in a short window.
    auto* scroll = new ui::FittedScrollArea(card);
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    ui::setSurface(form, ui::Theme::background);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 12, 0, 0);
    formLayout->setSpacing(6);
    scroll->setContent(form);
    cardLayout->addWidget(scroll);

    // Phone: the fixed prefix in front, digits only (a pasted number keeps its digits), no limit.
    auto* phone = new ui::LabelledField(QStringLiteral("رقم الهاتف"), QString(), form);
    ui::makePhoneField(phone);
    m_phone = phone->edit();
    m_phone->setObjectName(QStringLiteral("phoneField"));
    formLayout->addWidget(phone);
    // The field draws the label, but this screen decides through setShown when it appears and what
    // it says.
    m_phoneError = phone->errorLabel();

    // Password: a lock in front, hidden text, the eye at the end; the state keeps the hidden flag.
    m_passwordField = new ui::LabelledField(QStringLiteral("كلمة المرور"), QStringLiteral("lock"), form);
    m_passwordField->makePassword(false);
    m_password = m_passwordField->edit();
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_eye = m_passwordField->eyeButton();
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    formLayout->addWidget(m_passwordField);
    m_passwordError = m_passwordField->errorLabel();
    formLayout->addSpacing(14);

    m_login = new ui::FilledButton(QStringLiteral("تسجيل الدخول"), ui::Theme::primary, QString(), form);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setFixedHeight(56);
    m_login->setIconSize(QSize(22, 22));
    // The ring lies in a layout on the button itself, centred by the stretches. It can take the
    // place of the text and icon during a sign-in while the button keeps its fixed height.
    auto* ringRow = new QHBoxLayout(m_login);
    m_ring = new ProgressRing(20, 2, Qt::white, m_login);
    m_ring->hide();
    ringRow->addStretch();
    ringRow->addWidget(m_ring);
    ringRow->addStretch();
    formLayout->addWidget(m_login);

    auto* signUpRow = new QHBoxLayout;
    signUpRow->addStretch();
    signUpRow->addWidget(new QLabel(QStringLiteral("ليس لديك حساب؟"), form));
    auto* signUp = linkButton(QStringLiteral("إنشاء حساب جديد"), QStringLiteral("signUpButton"), form);
    signUpRow->addWidget(signUp);
    signUpRow->addStretch();
    formLayout->addLayout(signUpRow);
    // `merchant` is copied into the handler because it is a local of the constructor, gone by the
    // time of a click.
    connect(signUp, &QPushButton::clicked, this, [this, merchant] {
        // Pushed above the login, whose fields stay as typed for the way back.
        ui::Page* flow = merchant ? makeSignUpFlow(m_context) : makeCustomerSignUpScreen(m_context);
        if (flow && navigator())
            navigator()->push(flow);
    });
    if (merchant) {
        // A customer of a shop reaches the portal's own sign-in (and through it its sign-up) here.
        m_portalLink = linkButton(QStringLiteral("دخول العملاء"), QStringLiteral("portalLoginButton"), form);
        formLayout->addWidget(m_portalLink, 0, Qt::AlignHCenter);
        connect(m_portalLink, &QPushButton::clicked, this, [this] {
            if (ui::Navigator* nav = navigator())
                nav->push(makeCustomerLoginScreen(m_context));
        });
    }
    formLayout->addStretch();

    // A message shown under a field follows its text from then on: it goes once the text passes.
    // The field's own text, not the signal's: a paste is announced as pasted before its digits
    // are kept.
    connect(m_phone, &QLineEdit::textChanged, this, [this] {
        // The state must take the new text first, since phoneError judges the state's copy and not
        // the field.
        m_state->setPhone(m_phone->text());
        // isHidden asks about the label itself, while isVisible would also be false with the page
        // off screen. A hidden label stays hidden while typing: once a corrected number has
        // removed the message, spoiling it again shows nothing until the next submit.
        if (!m_phoneError->isHidden())
            setShown(m_phoneError, m_state->phoneError());
    });
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->setPassword(text);
        // Same order and same rule as for the phone: store first, then refresh a message that is
        // already showing.
        if (!m_passwordError->isHidden())
            setShown(m_passwordError, m_state->passwordError());
    });
    // The eye changes only the state; the field follows through changed and render, so the flag
    // has a single home.
    connect(m_eye, &QToolButton::clicked, m_state, &LoginState::togglePasswordHidden);
    connect(m_login, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_state, &LoginState::changed, this, &LoginScreen::render);
    // The state has announced nothing yet, so the first look has to be drawn by hand.
    render();
}

// Sets the widgets from the state alone, so it can run any number of times and in any order with
// other changes.
void LoginScreen::render()
{
    m_passwordField->showPasswordHidden(m_state->passwordHidden());
    const bool busy = m_state->busy();
    // This stops clicks only; Return in the password field still reaches submit, which therefore
    // tests busy itself.
    m_login->setEnabled(!busy);
    m_login->setIcon(busy ? QIcon() : ui::icon(QStringLiteral("login"), Qt::white, 22));
    m_login->setText(busy ? QString() : QStringLiteral("تسجيل الدخول"));
    m_ring->setVisible(busy);
}

// Unlike the text handlers this also brings up hidden labels, which starts the following of a
// message.
void LoginScreen::showErrors()
{
    setShown(m_phoneError, m_state->phoneError());
    setShown(m_passwordError, m_state->passwordError());
}

QCoro::Task<void> LoginScreen::submit()
{
    if (m_state->busy())
        co_return;
    diag::log(QStringLiteral("🔵 [BTN] pressed"));
    // Shown for both fields before the verdict, so the general snack bar comes together with the
    // particular message under each failing field.
    showErrors();
    const bool valid = m_state->validate();
    diag::log(QStringLiteral("🟡 [FORM] validate=") +
              (valid ? QStringLiteral("true") : QStringLiteral("false")));
    // A rejected form ends here, before loginWithPhone, so it asks nothing of the server.
    if (!valid) {
        ui::SnackBarOptions snack;
        snack.text = LoginState::checkFieldsMessage();
        snack.durationSeconds = 4;
        ui::showSnackBar(this, snack);
        co_return;
    }
    // Made before the wait, because the page may be closed while the sign-in runs; navigator() and
    // the dialogs must not be used then.
    const ui::PageGuard guard(this);
    diag::log(QStringLiteral("🟣 [LOGIN] calling _login()..."));
    const LoginState::Outcome outcome = co_await m_state->loginWithPhone();
    diag::log(QStringLiteral("🟢 [LOGIN] _login() done"));
    // The sign-in may have succeeded and stored its identity by now; only the move to the next
    // page is left out.
    if (guard.gone())
        co_return;
    // AlreadyBusy matches none of the branches and shows nothing: the attempt under way reports
    // its own result.
    if (outcome == LoginState::Outcome::SignedIn) {
        if (ui::Navigator* nav = navigator()) {
            diag::log(QStringLiteral("➡️ الانتقال إلى الصفحة الرئيسية..."));
            // The whole stack is replaced rather than added to, so the form does not stay behind
            // as a page to return to. This page is among those replaced, so only a log line
            // follows.
            nav->replaceAll(m_state->kind() == IdentityKind::Merchant
                                ? static_cast<ui::Page*>(new MainShell(m_context))
                                : makeStartScreen(StartScreen::PortalHome, m_context));
            diag::log(QStringLiteral("✅ العملية اكتملت بنجاح."));
        }
    } else if (outcome == LoginState::Outcome::EmptyFields) {
        co_await LoginErrorDialog::open(this, LoginState::emptyFieldsMessage());
    } else if (outcome == LoginState::Outcome::Failed) {
        // The general text is shown here; the exact reason goes to the log in loginWithPhone.
        co_await LoginErrorDialog::open(this);
    } else if (outcome == LoginState::Outcome::TooManyAttempts) {
        const QString text = tooManyAttemptsText();
        co_await LoginErrorDialog::open(this, text);
    }
}

// The 48 are the outer layout's two side margins of 24. A page 400 wide gives a card of 352, one
// 1200 wide gives 520; a height of 1000 allows 880.
void LoginScreen::resizeEvent(QResizeEvent*)
{
    // At most 520 wide and 88 % of the window's height tall.
    m_card->setFixedWidth(std::min(520, width() - 48));
    m_card->setMaximumHeight(int(height() * 0.88));
}

void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient bg(rect().topLeft(), rect().bottomRight());
    bg.setColorAt(0, ui::Theme::tealMist);
    bg.setColorAt(1, ui::Theme::tealHaze);
    p.fillRect(rect(), bg);
}

// Decided at each show, as the page's place can differ from one show to the next. A customers'
// sign-in that is the only page has nothing to pop to, so its arrow stays hidden.
void LoginScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    // The merchant's sign-in may stand over the onboarding, which is no page to go back to.
    m_back->setVisible(m_state->kind() == IdentityKind::PortalCustomer && navigator() &&
                       navigator()->canPop() && navigator()->top() == this);
}

ui::Page* makeCustomerLoginScreen(AppContext& context)
{
    // Made without a parent: the caller has to put it into a navigator or own it.
    return new LoginScreen(context, IdentityKind::PortalCustomer);
}

} // namespace velto::app
