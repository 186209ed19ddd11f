/*
 * Shows today's debt figures and opens the sheets behind them. The constructor stacks three views
 * (placeholder, error, content) in m_body and starts the first load. From then on
 * DebtOverviewState holds the data: each changed signal runs render, which picks the view and
 * refills the labels made by buildContent. Taps on the card and on the first two tiles start
 * coroutines that open a sheet for the state's user. Tile placing is separate from the data and
 * follows the screen's width through resizeEvent.
 */
#include "debtbooks/DebtOverviewScreen.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "debtbooks/DailyDebtPaymentsSheet.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtOverviewState.h"
#include "debtbooks/DebtShareBar.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/DuePagesSheet.h"
#include "ui/BackBar.h"
#include "ui/CrossFade.h"
#include "ui/DebtPalette.h"
#include "ui/FilledButton.h"
#include "ui/GrowInPicture.h"
#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/PlaceholderBlock.h"
#include "ui/PressScale.h"
#include "ui/PullToRefresh.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QCoro/QCoroTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velto::debtbooks {

namespace {

constexpr int kViewFadeMs = 400;

// The plain ease-in-out: cubic (0.42, 0, 0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// The content's entrance after the first figures: it grows from 95 % with a slight overshoot over
// 1.2 s and fades in over the last 70 % of that.
ui::GrowInLook contentEntrance()
{
    ui::GrowInLook look;
    look.durationMs = 1200;
    look.fromScale = 0.95;
    look.scaleCurve = ui::easeOutBack();
    look.fadeCurve = easeInOut();
    look.fadeFrom = 0.3;
    return look;
}

// Wording, icon name and the two gradient colours of one figure tile; buildContent turns each into
// a button.
struct TileLook
{
    QString title;
    QString subtitle;
    QString icon;
    QColor from;
    QColor to;
};

} // namespace

// The three body views must exist before render is first called, since it uses their labels and
// switches between them without null checks.
DebtOverviewScreen::DebtOverviewScreen(AppContext& context, ui::Page* shell, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(new DebtOverviewState(context, this))
{
    setObjectName(QStringLiteral("DebtOverviewScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ui::backBar(shell, QStringLiteral("القائمة الرئيسية")));
    auto* dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(20, 10, 20, 6);
    // Arabic day and month names with Latin digits, as every other figure of the application
    // writes them; the Emirates' Arabic locale is the one that writes so.
    const QLocale names(QLocale::Arabic, QLocale::UnitedArabEmirates);
    QLabel* date = ui::textLabel(names.toString(context.clock.today(), QStringLiteral("dddd, d MMMM")), 14,
                                 QFont::Normal, this);
    ui::setTextColour(date, ui::Theme::secondaryText);
    QLabel* badge = ui::textLabel(QStringLiteral("إدارة الديون"), 13, QFont::Bold, this);
    ui::makePill(badge, ui::Theme::primary, 12);
    dateRow->addWidget(date, 1);
    dateRow->addWidget(badge);
    column->addLayout(dateRow);

    m_body = new QStackedWidget(this);
    m_loadingView = buildPlaceholder();
    m_errorView = new QWidget(m_body);
    {
        auto* c = new QVBoxLayout(m_errorView);
        c->addStretch();
        c->addWidget(ui::iconLabel(QStringLiteral("error_outline"), ui::Theme::red, 64, m_errorView), 0,
                     Qt::AlignHCenter);
        m_errorText = ui::centredLabel(QString(), 15, QFont::Normal, m_errorView);
        m_errorText->setWordWrap(true);
        c->addWidget(m_errorText);
        auto* retry = new ui::FilledButton(QStringLiteral("إعادة المحاولة"), ui::Theme::primary,
                                           QStringLiteral("refresh"), m_errorView);
        retry->setObjectName(QStringLiteral("retry"));
        // The error view stays up while the retry runs: the state clears its error only when a
        // load succeeds.
        connect(retry, &QPushButton::clicked, m_state, [this] { m_state->loadDebtOverview(); });
        c->addWidget(retry, 0, Qt::AlignHCenter);
        c->addStretch();
    }
    m_content = buildContent();
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorView);
    m_body->addWidget(m_content);
    column->addWidget(m_body, 1);

    // Connected before the load starts, because the load runs at once up to its first wait and,
    // with no stored user, emits changed within the call itself. The direct render call shows the
    // placeholder, as the state begins in loading.
    connect(m_state, &DebtOverviewState::changed, this, &DebtOverviewScreen::render);
    render();
    m_state->loadDebtOverview();
}

QWidget* DebtOverviewScreen::buildPlaceholder()
{
    // The content's outline in grey, shimmering: the received card, the two heading lines and
    // four tiles in two columns.
    auto* view = new QWidget(m_body);
    view->setObjectName(QStringLiteral("overviewPlaceholder"));
    auto* c = new QVBoxLayout(view);
    c->setContentsMargins(20, 12, 20, 20);
    c->setSpacing(14);
    c->addWidget(new ui::PlaceholderBlock(QSize(0, 150), 20, view));
    auto* heading = new ui::PlaceholderBlock(QSize(140, 20), 6, view);
    auto* note = new ui::PlaceholderBlock(QSize(260, 14), 6, view);
    c->addWidget(heading, 0, Qt::AlignLeading);
    c->addWidget(note, 0, Qt::AlignLeading);
    auto* tiles = new QGridLayout;
    tiles->setSpacing(12);
    // Filled row by row: index 2 lands in row 1, column 0.
    for (int i = 0; i < 4; ++i)
        tiles->addWidget(new ui::PlaceholderBlock(QSize(0, 130), 18, view), i / 2, i % 2);
    c->addLayout(tiles);
    c->addStretch();
    ui::applyShimmer(view, ui::Theme::divider, ui::Theme::mutedSurface);
    return view;
}

// Builds the scrolling content once, with empty or zero figures that render fills in later. m_grid
// is left empty while the tiles are made; placeTiles at the end puts them in, so the column count
// is decided in one place.
QWidget* DebtOverviewScreen::buildContent()
{
    auto* scroll = new QScrollArea(m_body);
    // The inner widget follows the viewport's size, so the tiles can use the full width instead of
    // keeping their own hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(20, 12, 20, 20);
    c->setSpacing(14);

    auto* card = new QWidget(inner);
    card->setObjectName(QStringLiteral("TodayReceivedCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    ui::setTintedSurface(card, ui::Theme::primary, 20);
    card->setCursor(Qt::PointingHandCursor);
    auto* cc = new QVBoxLayout(card);
    cc->setContentsMargins(20, 16, 20, 16);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(ui::textLabel(QStringLiteral("المبالغ المستلمة اليوم"), 17, QFont::Bold, card));
    QLabel* sub = ui::textLabel(QStringLiteral("إجمالي المدفوعات لهذا اليوم"), 13, QFont::Normal, card);
    ui::setTextColour(sub, ui::Theme::secondaryText);
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    auto* eye = new QToolButton(card);
    eye->setObjectName(QStringLiteral("toggleAmount"));
    eye->setAutoRaise(true);
    eye->setIconSize(QSize(24, 24));
    connect(eye, &QToolButton::clicked, m_state, &DebtOverviewState::toggleShowAmount);
    // The icon is first set by the first changed signal, not here. The button is not visible
    // before that, because the content view is shown only once a load has ended, and that emits
    // changed. Passing eye as the context drops the connection when the button is destroyed.
    connect(m_state, &DebtOverviewState::changed, eye, [this, eye] {
        eye->setIcon(
            ui::icon(m_state->showAmount() ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                     ui::Theme::primary, 24));
    });
    head->addWidget(eye);
    cc->addLayout(head);
    m_received = ui::textLabel(QString(), 28, QFont::Bold, card);
    m_received->setObjectName(QStringLiteral("receivedToday"));
    ui::setTextColour(m_received, ui::Theme::primaryDark);
    cc->addWidget(m_received);
    QLabel* hint = ui::textLabel(QStringLiteral("اضغط لعرض التفاصيل"), 12, QFont::Normal, card);
    ui::setTextColour(hint, ui::Theme::secondaryText);
    cc->addWidget(hint);
    m_bar = new DebtShareBar(card);
    cc->addWidget(m_bar);
    // The card is a plain QWidget with no clicked signal, so PressScale supplies the tap.
    m_cardPress = new ui::PressScale(card, 0.98, 200);
    connect(m_cardPress, &ui::PressScale::tapped, this, [this] { openDailyDebtPayments(); });
    m_card = card;
    c->addWidget(card);

    c->addWidget(ui::textLabel(QStringLiteral("نظرة عامة"), 18, QFont::Bold, inner));
    QLabel* note =
        ui::textLabel(QStringLiteral("ملخص شامل لحالة دفاتر الديون الخاصة بك"), 13, QFont::Normal, inner);
    ui::setTextColour(note, ui::Theme::secondaryText);
    c->addWidget(note);

    m_grid = new QGridLayout;
    m_grid->setSpacing(12);
    // The order is a contract with render, which writes due today, overdue, books and pages by
    // index, and with the i < 2 test below. Moving an entry means changing all three places, or a
    // figure appears under the wrong title.
    const QList<TileLook> looks{
        {QStringLiteral("مستحق اليوم"), QStringLiteral("صفحات يجب تسديدها اليوم"), QStringLiteral("today"),
         ui::DebtPalette::amber, ui::DebtPalette::amberLight},
        {QStringLiteral("الصفحات المتأخّرة"), QStringLiteral("صفحات متأخّرة عن السداد"),
         QStringLiteral("warning_amber"), ui::DebtPalette::red, ui::DebtPalette::redLight},
        {QStringLiteral("عدد الدفاتر"), QStringLiteral("دفاتر ديون نشطة"), QStringLiteral("library_books"),
         ui::DebtPalette::green, ui::DebtPalette::greenLight},
        {QStringLiteral("عدد الصفحات"), QStringLiteral("إجمالي الصفحات"), QStringLiteral("description"),
         ui::DebtPalette::blue, ui::DebtPalette::blueLight},
    };
    for (int i = 0; i < looks.size(); ++i) {
        const TileLook& look = looks.at(i);
        auto* tile = new QPushButton(inner);
        tile->setObjectName(QStringLiteral("tile_") + QString::number(i));
        tile->setCursor(Qt::PointingHandCursor);
        ui::makeGradientFilled(tile, look.from, look.to, 18);
        tile->setMinimumHeight(120);
        auto* tc = new QVBoxLayout(tile);
        tc->setContentsMargins(16, 12, 16, 12);
        tc->addWidget(ui::iconLabel(look.icon, ui::Theme::white, 28, tile));
        QLabel* value = ui::textLabel(QStringLiteral("0"), 26, QFont::Bold, tile);
        ui::setTextColour(value, ui::Theme::white);
        QLabel* title = ui::textLabel(look.title, 15, QFont::Bold, tile);
        ui::setTextColour(title, ui::Theme::white);
        QLabel* subtitle = ui::textLabel(look.subtitle, 12, QFont::Normal, tile);
        ui::setTextColour(subtitle, ui::Theme::white);
        // The labels cover much of the button; letting mouse events through means a tap on the
        // text still clicks the tile.
        for (QLabel* l : {value, title, subtitle})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        tc->addWidget(value);
        tc->addWidget(title);
        tc->addWidget(subtitle);
        m_tiles.append(tile);
        m_tileValues.append(value);
        // The first two tiles, due today and overdue, open a list of pages. The books and pages
        // tiles get no click handler.
        if (i < 2) {
            const DuePagesKind kind = i == 0 ? DuePagesKind::DueToday : DuePagesKind::Overdue;
            connect(tile, &QPushButton::clicked, this, [this, kind] { openDuePages(kind); });
        }
    }
    c->addLayout(m_grid);
    c->addStretch();
    scroll->setWidget(inner);
    // Handing over the load's task lets the pull know when the reload has finished. The current
    // figures stay visible meanwhile, since a reload does not put the state back into loading.
    m_pull = new ui::PullToRefresh(scroll, [this] { return m_state->loadDebtOverview(); });
    // The screen has no final size yet, so this first placing works from a provisional width;
    // resizeEvent corrects it.
    placeTiles();
    return scroll;
}

QCoro::Task<> DebtOverviewScreen::openDailyDebtPayments()
{
    // A copy, so the id stays the same across the wait even if a reload changes the state's user.
    // Before a load has found a user there is none, and the tap does nothing.
    const std::optional<QString> uid = m_state->userId();
    if (!uid)
        co_return;
    // The screen may be destroyed during the wait; the guard must be taken before it and asked
    // after it, before any member is used again.
    const ui::PageGuard guard(this);
    // The card's release shows before the sheet rises.
    co_await QCoro::sleepFor(std::chrono::milliseconds(150));
    if (guard.gone())
        co_return;
    co_await showDailyDebtPaymentsSheet(this, m_context, *uid);
}

QCoro::Task<> DebtOverviewScreen::openDuePages(DuePagesKind kind)
{
    const std::optional<QString> uid = m_state->userId();
    if (!uid)
        co_return;
    // Only the due-today tile waits before its sheet. The overdue path has no suspension before
    // showDuePagesSheet, so it needs no guard here.
    if (kind == DuePagesKind::DueToday) {
        const ui::PageGuard guard(this);
        co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        if (guard.gone())
            co_return;
    }
    // The overdue list is given the merchant; the due-today list reads the signed-in one itself.
    // A named value: g++ 12 destroys a temporary of a co_await expression twice.
    const std::optional<QString> merchant = kind == DuePagesKind::Overdue ? uid : std::nullopt;
    co_await showDuePagesSheet(this, m_context, kind, merchant);
}

void DebtOverviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

// Sizes the tiles for the current width and moves them between cells when the column count
// changes. Called on every resize, so it leaves the grid alone when nothing has to move.
void DebtOverviewScreen::placeTiles()
{
    // A resize that comes before buildContent has made the tiles would otherwise reach an m_grid
    // not yet set.
    if (m_tiles.isEmpty())
        return;
    // 40 is the content's left and right margins, 20 each. A screen 800 wide gives 760, hence
    // three columns at 1.3.
    const int gridWidth = width() - 40;
    const DebtOverviewState::Grid grid = DebtOverviewState::overviewGrid(gridWidth);
    // Each tile as wide for its height as its grid asks, never too short for its four lines.
    const int tileWidth = (gridWidth - m_grid->spacing() * (grid.columns - 1)) / grid.columns;
    // With 760 and a spacing of 12, a tile is (760 - 24) / 3 = 245 wide and 245 / 1.3 = 188 high.
    // At 280 in two columns it is 134 wide, which would give 111, so the minimum of 130 applies.
    const int tileHeight = std::max(130, int(tileWidth / grid.aspect));
    // Heights are set before the early return below, because they change with the width even when
    // the column count stays the same.
    for (QWidget* t : std::as_const(m_tiles))
        t->setFixedHeight(tileHeight);
    // m_columns starts at 0 and a grid has at least two columns, so the first call always goes on
    // to place the tiles.
    if (grid.columns == m_columns)
        return;
    m_columns = grid.columns;
    // removeWidget takes a tile out of the layout without deleting it. All are removed first so
    // that no tile keeps its old cell when it gets a new one.
    for (QWidget* t : std::as_const(m_tiles))
        m_grid->removeWidget(t);
    // With three columns, index 3 goes to row 1, column 0; with two, to row 1, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles.at(i), i / grid.columns, i % grid.columns);
}

QWidget* DebtOverviewScreen::currentBody() const
{
    return m_body->currentWidget();
}

void DebtOverviewScreen::showView(QWidget* view)
{
    // render runs on every changed signal, including a mere toggle of the amount; without this
    // test each one would fade the view into itself.
    if (m_body->currentWidget() == view)
        return;
    // The fade is started while the outgoing view is still the current one, then the stack
    // switches.
    ui::crossFade(m_body, kViewFadeMs);
    m_body->setCurrentWidget(view);
}

// Brings every part of the screen in line with the state, so it can be called at any time. An
// error outranks loading, and both outrank the figures: a failed reload covers content that was
// already shown.
void DebtOverviewScreen::render()
{
    if (m_state->loadError()) {
        m_errorText->setText(*m_state->loadError());
        showView(m_errorView);
        return;
    }
    if (m_state->isLoading()) {
        showView(m_loadingView);
        return;
    }
    showView(m_content);
    const DebtOverviewState::Figures& f = m_state->figures();
    // The hidden form is a fixed row of dots, so its length gives no hint of the amount.
    m_received->setText(m_state->showAmount() ? formatDebtAmount(f.paidToday) + QStringLiteral(" د.ع")
                                              : QStringLiteral("••••••••"));
    // The bar is set whether or not the amount is hidden: 250,000 received fills a quarter of it.
    m_bar->setShare(DebtOverviewState::receivedShare(f.paidToday), ui::Theme::primary);
    // Same order as the looks list in buildContent; m_tileValues holds one label for each entry.
    const QList<int> values{f.dueToday, f.overdue, f.books, f.pages};
    for (int i = 0; i < values.size(); ++i)
        m_tileValues.at(i)->setText(QString::number(values.at(i)));
    // Set on the first successful showing, so later reloads and toggles update the numbers without
    // replaying the entrance.
    if (!m_entered) {
        m_entered = true;
        ui::growInPicture(m_content, contentEntrance());
    }
}

} // namespace velto::debtbooks
