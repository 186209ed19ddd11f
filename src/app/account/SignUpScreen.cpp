/*
 * Shows account creation as a card with three sliding pages: phone and password, code, then
 * personal details. The widgets keep no rules of their own: each edit goes into the SignUpState in
 * m_flow, each button calls it, and its signals come back to redraw the controls, move the pages
 * or show errors. Once the account exists, a dialog leads to the automatic login, whose outcome
 * replaces the screen with the home or the login page. Merchants and portal customers share all of
 * this and differ here in the object name and the routes taken.
 */
#include "app/account/SignUpScreen.h"

#include "app/account/AccountRoutes.h"
#include "app/account/OtpCodeInput.h"
#include "app/account/SignUpSuccessDialog.h"
#include "common/AppContext.h"
#include "common/SignUpRules.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/PasswordRulesChecklist.h"
#include "common/views/SignUpStepIndicator.h"
#include "core/Phone.h"
#include "ui/BackBar.h"
#include "ui/BusyButton.h"
#include "ui/CircularPhoto.h"
#include "ui/DialogContent.h"
#include "ui/DropDown.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/PhoneField.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velto::app {

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = ui::textLabel(text, 16, QFont::Bold, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A BusyButton, so that render can show the flow's work on the very button that started it.
ui::BusyButton* wizardButton(const QString& text, const QString& icon, QWidget* parent)
{
    auto* button = new ui::BusyButton(text, parent);
    button->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    button->setMinimumHeight(56);
    button->setIcon(ui::icon(icon, Qt::white, 20));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// No message hides the label, so whether it is hidden also tells the edit handlers if an error is
// on show.
void showMessage(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

// The scroll area takes ownership of content but has no parent itself until the caller sets one.
QWidget* scrolled(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// The flow is created first because the page builders connect to it. The signals are connected
// only after the pages exist, since their handlers use the controls that the builders create.
SignUpScreen::SignUpScreen(AppContext& context, IdentityKind kind, QWidget* parent)
    : ui::Page(parent), m_context(context), m_flow(new SignUpState(context, kind, this))
{
    setObjectName(kind == IdentityKind::Merchant ? QStringLiteral("MerchantSignUpScreen")
                                                 : QStringLiteral("CustomerSignUpScreen"));
    setTitle(QStringLiteral("إنشاء حساب جديد"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("signUpCard"));
    ui::setSurface(m_card, ui::Theme::background, 24);
    ui::dropShadow(m_card, 30, 40, 8);
    outer->addStretch();
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch();

    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(24, 20, 24, 20);
    auto* header = new QHBoxLayout;
    QToolButton* back = ui::backButton(this, ui::Theme::textColor, m_card);
    header->addWidget(back);
    header->addWidget(ui::textLabel(QStringLiteral("إنشاء حساب جديد"), 18, QFont::Bold, m_card), 1);
    m_steps = new SignUpStepIndicator(kSignUpPageCount, m_card);
    header->addWidget(m_steps);
    cardLayout->addLayout(header);
    cardLayout->addWidget(ui::horizontalDivider(m_card));

    // The pages stand side by side in reading order and slide as the flow's position moves.
    m_pages = new QWidget(m_card);
    m_pages->setObjectName(QStringLiteral("signUpPages"));
    // The order must match the numbering of SignUpStep: layoutPages places a page by its index
    // here, and currentPage turns the same position into a step.
    for (QWidget* page : {buildPhonePage(), buildCodePage(), buildProfilePage()}) {
        QWidget* holder = scrolled(page);
        holder->setParent(m_pages);
        m_pageList.append(holder);
    }
    // The holders are in no layout, so nothing would resize them with m_pages; the filter does it
    // through layoutPages.
    m_pages->installEventFilter(this);
    cardLayout->addWidget(m_pages, 1);

    connect(m_flow, &SignUpState::changed, this, &SignUpScreen::render);
    connect(m_flow, &SignUpState::pagePositionChanged, this, &SignUpScreen::pageMoved);
    connect(m_flow, &SignUpState::fieldErrors, this, &SignUpScreen::showErrors);
    connect(m_flow, &SignUpState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    connect(m_flow, &SignUpState::closeRequested, this, [this] { finish(); });
    connect(m_flow, &SignUpState::accountCreated, this,
            [this](const QString& email, const QString& password) { openSuccessDialog(email, password); });
    const bool merchant = kind == IdentityKind::Merchant;
    // replaceAll leaves no sign-up page beneath the new one. If the route yields no page or there
    // is no navigator, this screen stays.
    connect(m_flow, &SignUpState::signedIn, this, [this, merchant] {
        const AccountRoutes& routes = accountRoutes();
        if (ui::Page* home = routePage(merchant ? routes.mainShell : routes.portalHome, m_context);
            home && navigator())
            navigator()->replaceAll(home);
    });
    // The account already exists at this point, so the user is sent to log in by hand rather than
    // back through the wizard.
    connect(m_flow, &SignUpState::autoLoginFailed, this, [this, merchant] {
        const AccountRoutes& routes = accountRoutes();
        if (ui::Page* login = routePage(merchant ? routes.login : routes.portalLogin, m_context);
            login && navigator())
            navigator()->replaceAll(login);
    });
    // The flow signals changes only, so the starting state is drawn and the pages placed once by
    // hand.
    render();
    layoutPages();
}

QWidget* SignUpScreen::buildPhonePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(14);
    layout->addWidget(heading(QStringLiteral("أدخل رقم هاتفك وكلمة المرور"), page));

    m_phone = new ui::LabelledField(QStringLiteral("رقم الهاتف"), QString(), page);
    ui::makePhoneField(m_phone, 10);
    // The field's own text, not the signal's: a paste is announced as pasted before its digits
    // are kept.
    connect(m_phone->edit(), &QLineEdit::textChanged, m_flow, [this] {
        m_flow->setPhoneText(m_phone->edit()->text());
        recheck(m_phone, SignUpState::Phone);
    });
    layout->addWidget(m_phone);

    m_password = new ui::LabelledField(QStringLiteral("كلمة المرور الجديدة"), QStringLiteral("lock"), page);
    m_password->makePassword();
    // The flow gets the text before recheck runs, because recheck asks the flow about the value it
    // holds. The other fields keep the same order.
    connect(m_password->edit(), &QLineEdit::textChanged, m_flow, [this](const QString& t) {
        m_flow->setPasswordText(t);
        recheck(m_password, SignUpState::Password);
    });
    layout->addWidget(m_password);
    m_checklist = new PasswordRulesChecklist(m_password->edit(), page);
    layout->addWidget(m_checklist);

    m_send = wizardButton(QStringLiteral("إرسال رمز التحقق"), QStringLiteral("send"), page);
    m_send->setObjectName(QStringLiteral("sendCodeButton"));
    connect(m_send, &QPushButton::clicked, m_flow, [this] { m_flow->requestCode(); });
    layout->addWidget(m_send);
    layout->addStretch();
    return page;
}

QWidget* SignUpScreen::buildCodePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    // Left empty here; render writes the text, since it contains the phone number typed on the
    // page before.
    m_codeHeading = heading(QString(), page);
    layout->addWidget(m_codeHeading);
    m_code = new OtpCodeInput(page);
    connect(m_code, &OtpCodeInput::codeChanged, m_flow, [this](const QString& c) {
        m_flow->setCodeText(c);
        // isHidden looks at the label's own flag, whereas isVisible would also be false whenever
        // the page around it is not shown. A message appears first through showErrors, and typing
        // then only updates or removes it.
        if (!m_codeError->isHidden())
            showMessage(m_codeError, m_flow->fieldError(SignUpState::Code));
    });
    // Submitting from the cells and pressing the verify button both end in confirmOtpCode.
    connect(m_code, &OtpCodeInput::submitted, m_flow, [this] { m_flow->confirmOtpCode(); });
    layout->addWidget(m_code, 0, Qt::AlignHCenter);
    m_codeError = ui::textLabel(QString(), 12, QFont::Normal, page);
    ui::setTextColour(m_codeError, ui::Theme::errorText);
    m_codeError->setAlignment(Qt::AlignCenter);
    m_codeError->hide();
    layout->addWidget(m_codeError);

    auto* row = new QHBoxLayout;
    m_countdown = ui::textLabel(QString(), 14, QFont::Normal, page);
    m_countdown->setWordWrap(false);
    m_resend = new QPushButton(QStringLiteral("إعادة الإرسال"), page);
    m_resend->setObjectName(QStringLiteral("resendButton"));
    ui::makeTextButton(m_resend, ui::Theme::primary);
    connect(m_resend, &QPushButton::clicked, m_flow, [this] {
        // The button is disabled at once for the countdown: the cells keep the typing.
        m_code->setFocus();
        m_flow->sendSignUpCode();
    });
    row->addStretch();
    row->addWidget(m_countdown);
    row->addWidget(m_resend);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    m_verify = wizardButton(QStringLiteral("تحقق ومتابعة"), QStringLiteral("verified"), page);
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    connect(m_verify, &QPushButton::clicked, m_flow, [this] { m_flow->confirmOtpCode(); });
    layout->addWidget(m_verify);
    return page;
}

QWidget* SignUpScreen::buildProfilePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("معلومات المستخدم"), page));

    m_photo = new QToolButton(page);
    m_photo->setObjectName(QStringLiteral("photoButton"));
    m_photo->setFixedSize(112, 112);
    m_photo->setIconSize(QSize(112, 112));
    m_photo->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_photo);
    connect(m_photo, &QToolButton::clicked, m_flow, [this] { m_flow->pickPhoto(); });
    layout->addWidget(m_photo, 0, Qt::AlignHCenter);

    m_name = new ui::LabelledField(QStringLiteral("الاسم الكامل"), QStringLiteral("person"), page);
    connect(m_name->edit(), &QLineEdit::textChanged, m_flow, [this](const QString& t) {
        m_flow->setFullName(t);
        recheck(m_name, SignUpState::FullName);
    });
    layout->addWidget(m_name);

    layout->addWidget(ui::textLabel(QStringLiteral("المحافظة"), 14, QFont::DemiBold, page));
    m_governorate = new ui::DropDown(QStringLiteral("place"), page);
    m_governorate->setObjectName(QStringLiteral("governorateBox"));
    m_governorate->addItems(governorates());
    m_governorate->setCurrentIndex(-1);
    m_governorate->setPlaceholderText(QStringLiteral("المحافظة"));
    // Connected after the items are added and the selection is cleared. Earlier, the first item
    // selected by addItems would reach the flow as the user's choice, and the handler would use
    // m_governorateError before it is created.
    connect(m_governorate, &QComboBox::currentTextChanged, m_flow, [this](const QString& g) {
        // Empty text means that nothing is selected, which the flow receives as nullopt rather
        // than as a governorate with an empty name.
        m_flow->setGovernorate(g.isEmpty() ? std::nullopt : std::optional<QString>(g));
        if (!m_governorateError->isHidden())
            showMessage(m_governorateError, m_flow->fieldError(SignUpState::Governorate));
    });
    // The keyboard's action in the name moves on to the governorate.
    connect(m_name->edit(), &QLineEdit::returnPressed, m_governorate, [this] { m_governorate->setFocus(); });
    layout->addWidget(m_governorate);
    m_governorateError = ui::textLabel(QString(), 12, QFont::Normal, page);
    ui::setTextColour(m_governorateError, ui::Theme::errorText);
    m_governorateError->hide();
    layout->addWidget(m_governorateError);

    m_district = new ui::LabelledField(QStringLiteral("المنطقة / القضاء / الناحية"),
                                       QStringLiteral("location_city"), page);
    connect(m_district->edit(), &QLineEdit::textChanged, m_flow, [this](const QString& t) {
        m_flow->setDistrict(t);
        recheck(m_district, SignUpState::District);
    });
    layout->addWidget(m_district);

    m_create = wizardButton(QStringLiteral("إنشاء الحساب"), QStringLiteral("person_add"), page);
    m_create->setObjectName(QStringLiteral("createButton"));
    connect(m_create, &QPushButton::clicked, m_flow, [this] { m_flow->createAccount(); });
    layout->addWidget(m_create);
    layout->addStretch();
    renderPhoto();
    return page;
}

// The flow decides what going back means on the current page; when it wants the screen closed, it
// emits closeRequested, which runs finish. The result is true in either case.
bool SignUpScreen::goBack()
{
    m_flow->goBack();
    return true;
}

// Gives the page nearest to the sliding position: 1.4 rounds to 1 and 1.5 to 2. During a slide
// this can differ from the flow's own page().
SignUpStep SignUpScreen::currentPage() const
{
    return SignUpStep(int(std::lround(m_flow->pagePosition())));
}

// The focus moves only when the position is exactly the code page's and the flow is on that page
// too. Without the second test, a slide leaving the code page could pull the focus back to the
// cells.
void SignUpScreen::pageMoved(double position)
{
    layoutPages();
    m_steps->setPosition(position);
    // The code cells take the keys once their page has arrived.
    if (position == double(int(SignUpStep::Code)) && m_flow->page() == SignUpStep::Code)
        m_code->setFocus();
}

// Places each page at its distance from the current position, in widths of the area. With a width
// of 400 and position 0.25 in a left-to-right layout, page 0 lies at -100, page 1 at 300 and page
// 2 at 700. Right to left the signs turn, so page 1 lies at -300.
void SignUpScreen::layoutPages()
{
    const QRect area = m_pages->rect();
    const double position = m_flow->pagePosition();
    // The next page comes in from the side the text runs towards.
    const int towardsNext = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    for (int i = 0; i < m_pageList.size(); ++i) {
        QWidget* page = m_pageList.at(i);
        const double offset = i - position;
        page->setGeometry(area.translated(int(std::lround(towardsNext * offset * area.width())), 0));
        // The comparison is strict, so at rest the neighbours, exactly one width away, are hidden
        // and only one page can take the focus. During a slide the two pages that overlap the area
        // are shown.
        page->setVisible(std::abs(offset) < 1.0);
    }
}

// A change of direction needs a new placement as much as a resize does, because it swaps the side
// the next page comes from. The event is passed on to the base class, not swallowed.
bool SignUpScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pages &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        layoutPages();
    return ui::Page::eventFilter(watched, event);
}

void SignUpScreen::render()
{
    // Verifying or sending disables the button that had the focus, and the focus leaves the code
    // cells: when the work ends on the code page they take it back, so typing can go on.
    const bool codeBusy = m_flow->verifying() || m_flow->sending();
    // True for a single render, the first one after the work stops. Later renders compare idle
    // with idle, so an ordinary change such as the countdown does not pull the focus to the cells.
    const bool codeWorkEnded = m_codeWasBusy && !codeBusy;
    m_codeWasBusy = codeBusy;
    m_send->setBusy(m_flow->sending());
    m_verify->setBusy(m_flow->verifying());
    // Runs after both setBusy calls, so the buttons have already changed state when the focus
    // moves. On any other page the cells are left alone.
    if (codeWorkEnded && currentPage() == SignUpStep::Code)
        m_code->setFocus();
    m_create->setBusy(m_flow->creating());
    // The number is wrapped to read left to right, since it stands inside Arabic text.
    m_codeHeading->setText(QStringLiteral("أدخل رمز التحقق المرسل إلى ") +
                           ui::leftToRightPhone(withCountryCode(m_flow->phoneText())));
    m_countdown->setText(m_flow->countdownText());
    m_resend->setEnabled(m_flow->resendEnabled());
    renderPhoto();
}

void SignUpScreen::renderPhoto()
{
    if (!m_photo)
        return;
    m_photo->setIcon(QIcon(ui::circularPhoto(m_flow->photo(), 112, 32, ui::Theme::primary)));
}

// Only a field that already shows an error is checked while typing, so a half-typed value is not
// marked wrong early. Once the rule is met, the flow returns nothing and the empty text clears the
// error.
void SignUpScreen::recheck(ui::LabelledField* field, SignUpState::Field which)
{
    if (!field->errorLabel()->isHidden())
        field->setError(m_flow->fieldError(which).value_or(QString()));
}

// Treats errors as the complete set: a field missing from it gets an empty text, which removes its
// old message. If only the password is listed, an earlier phone error disappears. The code and
// governorate messages are plain labels, so their visibility is set separately.
void SignUpScreen::showErrors(const SignUpState::FieldErrors& errors)
{
    using F = SignUpState;
    m_phone->setError(errors.value(F::Phone));
    m_password->setError(errors.value(F::Password));
    m_codeError->setText(errors.value(F::Code));
    m_codeError->setVisible(errors.contains(F::Code));
    m_name->setError(errors.value(F::FullName));
    m_governorateError->setText(errors.value(F::Governorate));
    m_governorateError->setVisible(errors.contains(F::Governorate));
    m_district->setError(errors.value(F::District));
}

// The texts are taken by value because the coroutine is still waiting for the dialog when the
// signal that delivered them has returned; references could dangle by then.
QCoro::Task<void> SignUpScreen::openSuccessDialog(QString email, QString password)
{
    const ui::PageGuard guard(this);
    auto* dialog = new SignUpSuccessDialog;
    ui::DialogOptions options;
    // The account is already created, so a tap outside does not dismiss the dialog and the
    // continue button leads on.
    options.barrierDismissible = false;
    options.durationMs = 1000;
    options.cornerRadius = 15;
    // The true given here is what the wait below returns. A dialog closed without a value gives an
    // invalid QVariant, which reads as false, and no login is tried.
    connect(dialog->continueButton(), &QPushButton::clicked, dialog,
            [dialog] { ui::closeOverlay(dialog, true); });
    const QVariant pressed = co_await ui::showDialog(this, dialog, options);
    if (guard.gone() || !pressed.toBool())
        co_return;
    // Success or failure is not returned here; it arrives through signedIn or autoLoginFailed,
    // connected in the constructor.
    co_await m_flow->autoLoginAfterSignUp(email, password);
}

// The card is at most 520 wide and otherwise leaves 24 on each side, like the outer margins: a
// screen 1000 wide gives 520, one 400 wide gives 352. The height is a fixed share, 880 of 1000, so
// the card keeps its size from page to page and long content scrolls.
void SignUpScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    m_card->setFixedWidth(std::min(520, width() - 48));
    m_card->setFixedHeight(int(height() * 0.88));
}

void SignUpScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Spans the current height, so the fade reaches the bottom edge at any size.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ui::Theme::tealMist);
    gradient.setColorAt(1, ui::Theme::background);
    p.fillRect(rect(), gradient);
}

ui::Page* makeSignUpScreen(AppContext& context)
{
    return new SignUpScreen(context);
}

// The kind passed here also goes to the flow, and it sends the user to the portal's home or login
// page at the end.
ui::Page* makeCustomerSignUpScreen(AppContext& context)
{
    return new SignUpScreen(context, IdentityKind::PortalCustomer);
}

} // namespace velto::app
