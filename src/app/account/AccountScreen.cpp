/*
 * Builds the account sheet and carries out its entries. `AccountState` holds the profile and the
 * logout; its signals drive `render`, the notices, the delegate login and the move to a login
 * page, while the entries' clicks start the coroutines here. Paths that lead to another page close
 * the sheet first and then use the navigator, so whatever is needed after the close is copied out
 * of the screen beforehand. Coroutines that go on using the screen after a wait check a guard
 * first, as the sheet may have been closed meanwhile.
 */
#include "app/account/AccountScreen.h"

#include "app/account/AccountDeletionDialogs.h"
#include "app/account/AccountRoutes.h"
#include "app/account/AccountSettingsScreen.h"
#include "app/account/DelegateLoginDialog.h"
#include "app/account/FeedbackSheet.h"
#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/PasswordConfirmDialog.h"
#include "ui/Animations.h"
#include "ui/CircularPhoto.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/ShadowLayer.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {

const QString kPrompt = QStringLiteral("أدخل كلمة مرور حسابك لتعديل بيانات الحساب");

// The account settings open from the account sheet, which closes so as not to cover them; going
// back from them returns to that sheet, over the page it stood on.
QCoro::Task<void> showAccountSettings(QPointer<ui::Navigator> navigator, AppContext& context,
                                      IdentityKind identity)
{
    if (!navigator)
        co_return;
    // The page below is remembered before the push. The sheet comes back only if that same page is
    // on top again afterwards; if the stack was replaced meanwhile, for example by a login page,
    // it stays closed.
    const QPointer<ui::Page> under = navigator->top();
    co_await navigator->push(new AccountSettingsScreen(context, identity));
    if (navigator && under && navigator->top() == under)
        openAccountSheet(under, context, identity);
}

} // namespace

// The identity decides three things: whether the delegate button is visible, whether the deletion
// entry exists and which login page follows a logout.
AccountScreen::AccountScreen(AppContext& context, ui::Navigator* navigator, IdentityKind identity,
                             QWidget* parent)
    : QWidget(parent), m_context(context), m_navigator(navigator), m_identity(identity),
      m_state(new AccountState(context, identity, this))
{
    const bool merchant = identity == IdentityKind::Merchant;
    setObjectName(QStringLiteral("AccountScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("accountBody"));
    ui::setSurface(body, ui::Theme::background);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 30, 16, 0);
    // Every gap is written out, so each one is exactly the screen's own.
    layout->setSpacing(0);

    // The profile card.
    auto* card = new QWidget(body);
    card->setObjectName(QStringLiteral("profileCard"));
    ui::setSurface(card, ui::Theme::background, 17);
    ui::dropShadow(card, 18, 40);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    m_photo = new QToolButton(card);
    m_photo->setObjectName(QStringLiteral("profilePhoto"));
    m_photo->setFixedSize(70, 70);
    m_photo->setIconSize(QSize(70, 70));
    m_photo->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_photo);
    connect(m_photo, &QToolButton::clicked, m_state, [this] { m_state->changeProfilePhoto(); });
    row->addWidget(m_photo);
    auto* texts = new QVBoxLayout;
    m_name = ui::textLabel(QString(), 14, QFont::Bold, card);
    m_phone = ui::textLabel(QString(), 14, QFont::Normal, card);
    ui::setTextColour(m_phone, ui::Theme::secondaryText);
    // A phone starts with digits, which would otherwise put it on the left.
    m_phone->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    texts->addWidget(m_name);
    texts->addWidget(m_phone);
    row->addLayout(texts, 1);
    m_delegate = new QToolButton(card);
    m_delegate->setObjectName(QStringLiteral("delegateModeButton"));
    m_delegate->setFixedSize(50, 50);
    m_delegate->setIcon(ui::icon(QStringLiteral("badge"), Qt::white, 30));
    m_delegate->setIconSize(QSize(30, 30));
    ui::makeRoundButton(m_delegate, ui::Theme::blue, 50);
    // Invisible at rest, yet it still takes taps.
    m_delegateOpacity = new QGraphicsOpacityEffect(m_delegate);
    m_delegateOpacity->setOpacity(0);
    m_delegate->setGraphicsEffect(m_delegateOpacity);
    m_delegateFade = new QVariantAnimation(this);
    m_delegateFade->setDuration(500);
    // The animation only produces numbers; this connection turns them into the button's opacity.
    connect(m_delegateFade, &QVariantAnimation::valueChanged, m_delegateOpacity,
            [this](const QVariant& v) { m_delegateOpacity->setOpacity(v.toDouble()); });
    // A tap only reaches the state. The dialog opens when the state emits `openDelegateLogin`,
    // connected further down.
    connect(m_delegate, &QToolButton::clicked, m_state, &AccountState::delegateModeButtonTapped);
    row->addWidget(m_delegate);
    // For a portal customer the button is really hidden. Opacity 0 alone would leave a spot that
    // still takes taps.
    m_delegate->setVisible(merchant);
    layout->addWidget(card);
    layout->addSpacing(10);

    // The entries.
    connect(addEntry(body, QStringLiteral("manage_accounts"), QStringLiteral("تغيير معلومات الحساب"),
                     QStringLiteral("تغيير رمز الحساب والمعلومات الشخصية"), false),
            &QPushButton::clicked, this, [this] { openAccountSettings(); });
    layout->addSpacing(10);
    connect(
        addEntry(body, QStringLiteral("feedback"), QStringLiteral("الشكوى والاقتراحات"), QString(), false),
        &QPushButton::clicked, this, [this] { openFeedback(); });
    layout->addSpacing(10);
    connect(addEntry(body, QStringLiteral("info"), QStringLiteral("عن التطبيق"), QString(), false),
            &QPushButton::clicked, this, &AccountScreen::openAbout);
    layout->addSpacing(30);
    QPushButton* logoutEntry =
        addEntry(body, QStringLiteral("logout"), QStringLiteral("تسجيل خروج"), QString(), true);
    // `addEntry` has already given this entry a surface with the danger colour as its last
    // argument; this second call leaves that argument at its default.
    ui::setSurface(logoutEntry, ui::Theme::background, 12);
    connect(logoutEntry, &QPushButton::clicked, this, [this] { logout(); });
    layout->addSpacing(40);
    if (merchant) {
        connect(addEntry(body, QStringLiteral("delete_forever"), QStringLiteral("حذف الحساب نهائياً"),
                         QStringLiteral("سيتم حذف الحساب وكل البيانات المرتبطة به نهائياً"), true),
                &QPushButton::clicked, this, [this] { startAccountDeletion(); });
        layout->addSpacing(30);
    }
    layout->addStretch();

    connect(m_state, &AccountState::changed, this, &AccountScreen::render);
    connect(m_state, &AccountState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    connect(m_state, &AccountState::openDelegateLogin, this, [this] { openDelegateLogin(); });
    // The routes are read when the logout happens, not when the sheet is built. If the route is
    // empty, the page is null and `leaveFor` only closes the sheet.
    connect(m_state, &AccountState::loggedOut, this, [this, merchant] {
        const AccountRoutes& routes = accountRoutes();
        leaveFor(routePage(merchant ? routes.login : routes.portalLogin, m_context), true);
    });
    // Comes after the connections, so that a change reported while the cached profile loads
    // already reaches `render`. The first call fills the labels from the state as it stands.
    render();
    m_state->loadCachedProfile();
}

// Appends an entry to the parent's layout, which must therefore be set before the first call; the
// entries appear in the order of the calls. The returned button is not connected yet, that is left
// to the caller.
QPushButton* AccountScreen::addEntry(QWidget* parent, const QString& icon, const QString& title,
                                     const QString& subtitle, bool danger)
{
    const QColor colour = danger ? ui::Theme::danger : ui::Theme::textColor;
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("entry"));
    // Also the key by which `entry` finds the button, so two entries must not share a title.
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(subtitle.isEmpty() ? 56 : 70);
    ui::setSurface(button, ui::Theme::background, 12, danger ? ui::Theme::danger : ui::Theme::pressedSurface);
    ui::shadowBehind(button, 12, 8, 20);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);
    auto* iconLabel = ui::iconLabel(icon, danger ? ui::Theme::danger : ui::Theme::primary, 24, button);
    // Mouse events pass through the icon, as through the labels and the arrow below, so a press
    // anywhere on the entry belongs to the button.
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    // Only a danger entry without a subtitle gets the larger title: the logout entry has 16, the
    // deletion entry, which has a subtitle, stays at 14.
    auto* titleLabel = ui::textLabel(title, danger && subtitle.isEmpty() ? 16 : 14, QFont::Bold, button);
    ui::setTextColour(titleLabel, colour);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = ui::textLabel(subtitle, 12, QFont::Normal, button);
        ui::setTextColour(sub, danger ? ui::Theme::danger : ui::Theme::secondaryText);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto* arrow = ui::iconLabel(QStringLiteral("chevron_left"), danger ? ui::Theme::danger : ui::Theme::grey,
                                20, button);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    parent->layout()->addWidget(button);
    m_entries.append(button);
    return button;
}

// Needs the exact title and gives null when no entry has it, as for the deletion entry of a portal
// customer, which is never added.
QPushButton* AccountScreen::entry(const QString& title) const
{
    for (QPushButton* e : m_entries)
        if (e->accessibleName() == title)
            return e;
    return nullptr;
}

void AccountScreen::render()
{
    m_photo->setIcon(QIcon(ui::circularPhoto(m_state->photo(), 70, 35)));
    m_name->setText(m_state->name());
    m_phone->setText(m_state->displayPhone());
    const double target = m_state->delegateButtonShown() ? 1.0 : 0.0;
    // `qFuzzyCompare` is unreliable when a value is 0, so both sides are raised by 1: opacity 0
    // against target 1 compares 1 with 2 and starts a fade, while 0 against 0 compares 1 with 1
    // and does nothing.
    if (!qFuzzyCompare(m_delegateOpacity->opacity() + 1, target + 1)) {
        m_delegateFade->stop();
        // Starts from the opacity shown now, so a change in mid-fade does not jump: at 0.4 with
        // target 0 the button fades from 0.4 down, again over the full 500 ms.
        m_delegateFade->setStartValue(m_delegateOpacity->opacity());
        m_delegateFade->setEndValue(target);
        m_delegateFade->start();
    }
}

void AccountScreen::leaveFor(ui::Page* page, bool replaceAll)
{
    // Copied before the overlay closes, because this screen goes with the sheet and its members
    // must not be read after that.
    QPointer<ui::Navigator> navigator = m_navigator;
    ui::closeOverlay(this);
    // Checked only after the close: a null page still closes the sheet, and the stack stays as it
    // was.
    if (!page || !navigator)
        return;
    if (replaceAll)
        navigator->replaceAll(page);
    else
        navigator->push(page);
}

QCoro::Task<void> AccountScreen::openAccountSettings()
{
    QPointer<AccountScreen> self(this);
    PasswordConfirmDialog::Options options;
    options.prompt = kPrompt;
    options.showForgotPassword = true;
    options.identity = m_identity;
    // Handed to the password dialog, which may outlast this screen, hence the `QPointer` instead
    // of a plain `this`.
    std::function<void()> action = [self] {
        if (!self)
            return;
        // Everything the next page needs is taken out of the screen before `closeOverlay`.
        // `showAccountSettings` is a free function for the same reason: it waits for the settings
        // to close, long after this sheet has gone. Its task is not awaited, and runs on by
        // itself.
        const QPointer<ui::Navigator> navigator = self->m_navigator;
        AppContext& context = self->m_context;
        const IdentityKind identity = self->m_identity;
        ui::closeOverlay(self);
        showAccountSettings(navigator, context, identity);
    };
    co_await PasswordConfirmDialog::open(this, m_context, std::move(action), options);
}

QCoro::Task<void> AccountScreen::openFeedback()
{
    co_await FeedbackSheet::open(this, m_context, m_identity);
}

void AccountScreen::openAbout()
{
    // The page is made before the sheet closes, so without an about route the sheet simply stays
    // open. The page is pushed, not put in place of the stack, so going back leads to the page
    // below.
    if (ui::Page* about = routePage(accountRoutes().about, m_context))
        leaveFor(about, false);
}

// Does not navigate itself: the move to the login page hangs on the state's `loggedOut` signal.
QCoro::Task<void> AccountScreen::logout()
{
    co_await m_state->logout();
}

QCoro::Task<void> AccountScreen::startAccountDeletion()
{
    const ui::PageGuard guard(this);
    PasswordConfirmDialog::Options options;
    options.prompt = kPrompt;
    options.showForgotPassword = true;
    bool confirmed = false;
    // Only notes that the password was accepted; the deletion starts after the dialog's wait has
    // ended. Capturing by reference works because `confirmed` lives in this coroutine's frame,
    // which lasts across the wait.
    std::function<void()> action = [&confirmed] { confirmed = true; };
    co_await PasswordConfirmDialog::open(this, m_context, std::move(action), options);
    if (guard.gone() || !confirmed)
        co_return;
    const std::optional<Notice> farewell = co_await runAccountDeletion(this, m_context);
    // No farewell means the chain ended early or failed: the sheet stays open and the user stays
    // signed in to it.
    if (guard.gone() || !farewell)
        co_return;
    // The farewell is shown over the navigator, as this screen closes with the sheet in `leaveFor`
    // and could not carry it.
    QPointer<ui::Navigator> navigator = m_navigator;
    leaveFor(routePage(accountRoutes().login, m_context), true);
    if (navigator)
        showNotice(navigator, *farewell);
}

QCoro::Task<void> AccountScreen::openDelegateLogin()
{
    const ui::PageGuard guard(this);
    const bool signedIn = co_await DelegateLoginDialog::open(this, m_context);
    // A cancelled or failed sign-in leaves the sheet as it is. Only a successful one replaces the
    // whole stack with the delegate window, so going back does not return to the merchant's pages.
    if (guard.gone() || !signedIn)
        co_return;
    ui::Page* window = makeDelegateWindow(m_context);
    ui::fadeIn(window, 300);
    leaveFor(window, true);
}

void openAccountSheet(QWidget* anchor, AppContext& context, IdentityKind identity)
{
    // The navigator is looked up from the anchor, which stands in the page stack; the sheet is an
    // overlay and has to be given it.
    auto* screen = new AccountScreen(context, ui::Navigator::of(anchor), identity);
    ui::SheetOptions options;
    options.initial = 0.9;
    options.min = 0.5;
    options.max = 1.0;
    options.cornerRadius = 25;
    ui::showBottomSheet(anchor, screen, options);
}

} // namespace velto::app
