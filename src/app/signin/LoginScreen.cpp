#include "app/signin/LoginScreen.h"

#include "app/shell/MainShell.h"
#include "app/startup/StartScreens.h"
#include "common/AppContext.h"
#include "common/views/ProgressRing.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::app {

namespace {

QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    label->setFont(ui::Theme::pixelFont(12));
    label->hide();
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ui::Theme::pixelFont(14, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: #424242;"));
    return label;
}

// A rounded outlined box holding a field and its fixed parts, so that the parts stay inside it.
QWidget* fieldBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#fieldBox { background: white; border: 1px solid #BDBDBD; border-radius: 12px; }"
                       " QLineEdit { border: none; padding: 10px 4px; background: transparent; }"));
    box->setMinimumHeight(52);
    return box;
}

void setShown(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

LoginScreen::LoginScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new LoginState(context, this))
{
    setObjectName(QStringLiteral("LoginScreen"));
    setTitle(QStringLiteral("تسجيل الدخول"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);

    // The support button in the top corner.
    auto* top = new QHBoxLayout;
    auto* support = new QToolButton(this);
    support->setObjectName(QStringLiteral("supportButton"));
    support->setIcon(ui::icon(QStringLiteral("support_agent"), ui::Theme::primary, 24));
    support->setIconSize(QSize(24, 24));
    support->setFixedSize(48, 48);
    support->setCursor(Qt::PointingHandCursor);
    support->setStyleSheet(QStringLiteral("QToolButton { background: white; border-radius: 24px; }"));
    top->addStretch();
    top->addWidget(support);
    outer->addLayout(top);
    connect(support, &QToolButton::clicked, this, [this] {
        if (ui::Page* about = makeAboutScreen(m_context); about && navigator())
            navigator()->push(about);
    });

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#loginCard { background: white; border-radius: 24px; }"));
    m_card = card;
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 40));
    card->setGraphicsEffect(shadow);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 24, 28, 24);
    auto* title = new QLabel(QStringLiteral("تسجيل الدخول"), card);
    title->setFont(ui::Theme::pixelFont(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(title);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    cardLayout->addWidget(divider);

    auto* scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    form->setStyleSheet(QStringLiteral("#loginForm { background: white; }"));
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 12, 0, 0);
    formLayout->setSpacing(6);
    scroll->setWidget(form);
    cardLayout->addWidget(scroll);

    // Phone: the fixed prefix at the start, digits only, written left to right.
    formLayout->addWidget(fieldLabel(QStringLiteral("رقم الهاتف"), form));
    auto* phoneBox = fieldBox(form);
    auto* phoneRow = new QHBoxLayout(phoneBox);
    phoneRow->setContentsMargins(12, 0, 12, 0);
    auto* prefix = new QLabel(QStringLiteral("964+"), phoneBox);
    prefix->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_phone = new QLineEdit(phoneBox);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setAccessibleName(QStringLiteral("رقم الهاتف"));
    m_phone->setLayoutDirection(Qt::LeftToRight);
    m_phone->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_phone->setInputMethodHints(Qt::ImhDigitsOnly);
    m_phone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_phone));
    phoneRow->addWidget(prefix);
    phoneRow->addWidget(m_phone, 1);
    formLayout->addWidget(phoneBox);
    m_phoneError = errorLabel(form);
    formLayout->addWidget(m_phoneError);

    // Password: a lock in front, hidden text, the eye at the end.
    formLayout->addWidget(fieldLabel(QStringLiteral("كلمة المرور"), form));
    auto* passwordBox = fieldBox(form);
    auto* passwordRow = new QHBoxLayout(passwordBox);
    passwordRow->setContentsMargins(12, 0, 8, 0);
    passwordRow->addWidget(ui::iconLabel(QStringLiteral("lock"), ui::Theme::grey, 22, passwordBox));
    m_password = new QLineEdit(passwordBox);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setAccessibleName(QStringLiteral("كلمة المرور"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(m_password, 1);
    m_eye = new QToolButton(passwordBox);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    passwordRow->addWidget(m_eye);
    formLayout->addWidget(passwordBox);
    m_passwordError = errorLabel(form);
    formLayout->addWidget(m_passwordError);
    formLayout->addSpacing(14);

    m_login = new QPushButton(form);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setFixedHeight(56);
    m_login->setCursor(Qt::PointingHandCursor);
    m_login->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_login->setText(QStringLiteral("تسجيل الدخول"));
    m_login->setIconSize(QSize(22, 22));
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
    auto* signUp = new QPushButton(QStringLiteral("إنشاء حساب جديد"), form);
    signUp->setObjectName(QStringLiteral("signUpButton"));
    signUp->setFlat(true);
    signUp->setProperty("flat", true);
    signUp->setCursor(Qt::PointingHandCursor);
    signUpRow->addWidget(signUp);
    signUpRow->addStretch();
    formLayout->addLayout(signUpRow);
    formLayout->addStretch();
    connect(signUp, &QPushButton::clicked, this, [this] {
        // Pushed above the login, whose fields stay as typed for the way back.
        if (ui::Page* flow = makeSignUpFlow(m_context); flow && navigator())
            navigator()->push(flow);
    });

    connect(m_phone, &QLineEdit::textChanged, m_state, &LoginState::setPhone);
    connect(m_password, &QLineEdit::textChanged, m_state, &LoginState::setPassword);
    connect(m_eye, &QToolButton::clicked, m_state, &LoginState::togglePasswordHidden);
    connect(m_login, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_state, &LoginState::changed, this, &LoginScreen::render);
    render();
}

void LoginScreen::render()
{
    const bool hidden = m_state->passwordHidden();
    m_password->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(ui::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                            ui::Theme::grey, 22));
    const bool busy = m_state->busy();
    m_login->setEnabled(!busy);
    m_login->setIcon(busy ? QIcon() : ui::icon(QStringLiteral("login"), Qt::white, 22));
    m_login->setText(busy ? QString() : QStringLiteral("تسجيل الدخول"));
    m_ring->setVisible(busy);
}

void LoginScreen::showErrors()
{
    setShown(m_phoneError, m_state->phoneError());
    setShown(m_passwordError, m_state->passwordError());
}

QCoro::Task<void> LoginScreen::submit()
{
    if (m_state->busy())
        co_return;
    showErrors();
    if (!m_state->validate()) {
        ui::SnackBarOptions snack;
        snack.text = LoginState::checkFieldsMessage();
        snack.durationSeconds = 4;
        ui::showSnackBar(this, snack);
        co_return;
    }
    const ui::PageGuard alive(this);
    const LoginState::Outcome outcome = co_await m_state->loginWithPhone();
    if (!alive)
        co_return;
    if (outcome == LoginState::Outcome::SignedIn) {
        if (ui::Navigator* nav = navigator())
            nav->replaceAll(new MainShell(m_context));
    } else if (outcome == LoginState::Outcome::Failed) {
        co_await LoginErrorDialog::open(this);
    }
}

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
    bg.setColorAt(0, QColor(0xE0, 0xF2, 0xF1));
    bg.setColorAt(1, QColor(0xB2, 0xDF, 0xDB));
    p.fillRect(rect(), bg);
}

// --- error dialog ---

LoginErrorDialog::LoginErrorDialog(QWidget* parent) : QWidget(parent)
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
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::Theme::primary.name()));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text =
        new QLabel(QStringLiteral("تأكد من اسم المستحدم و كلمة المرور اذا كنت متأكد من البيانات ولا يمكنك "
                                  "تسجيل الدخول تواصل مع المبرمج!"),
                   this);
    text->setFont(ui::Theme::pixelFont(14));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* close = new QPushButton(QStringLiteral("اغلاق النافذة "), this);
    close->setObjectName(QStringLiteral("loginErrorClose"));
    close->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 12px; padding: 10px; }")
            .arg(ui::Theme::red.name()));
    column->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<void> LoginErrorDialog::open(QWidget* anchor)
{
    ui::DialogOptions look;
    look.barrierDismissible = false;
    look.durationMs = 700;
    look.transition = ui::DialogTransition::FadeScale;
    co_await ui::showDialog(anchor, new LoginErrorDialog, look);
}

} // namespace velto::app
