/*
 * Builds the home page and keeps it in step with a HomeDashboardState, which holds the data. The
 * constructor lays out the app bar and a scrolled column, connects the state's changed signal to
 * render(), and then starts the loading. From there data flows one way: the state emits changed,
 * and render() copies its figures and flags into widgets that keep no data for this page. Taps go
 * the other way, either to the state (retry, show or hide the amount) or to a sheet or page opened
 * over this one. render() uses the widgets unchecked, so they must exist before it first runs.
 */
#include "home/HomeDashboard.h"

#include "debtbooks/DebtBooksHomeShell.h"
#include "home/DebtBooksPromoCard.h"
#include "home/HomeDashboardState.h"
#include "home/HomePlaceholders.h"
#include "home/ReceivedTodayCard.h"
#include "home/ReportsCard.h"
#include "home/StatisticsTile.h"
#include "home/lists/DailyPaymentsSheet.h"
#include "home/lists/DueTodayCustomersSheet.h"
#include "home/lists/LateCustomersSheet.h"
#include "home/lists/TodaysInvoicesSheet.h"
#include "home/reports/PrintReportsSheet.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/MaxWidthBox.h"
#include "ui/Navigator.h"
#include "ui/SoftShadow.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::home {

namespace {

// The widest the page's column grows on a wide window.
constexpr int kColumnWidth = 760;

// The app bar's settings button: raised amber, flush with the bar's end edge, its corners on the
// inner side rounded, with the settings wheel.
class SettingsButton : public QAbstractButton
{
public:
    explicit SettingsButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("homeSettingsButton"));
        setAccessibleName(QStringLiteral("الإعدادات"));
        setCursor(Qt::PointingHandCursor);
        // The painted body is smaller than the widget: of 72 by 48 pixels it fills 66 by 38,
        // leaving 6 on the inner side, 4 above and 6 below for the shadow.
        setFixedSize(72, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The layout direction decides which side is the edge, and so both the side of the
        // shadow's room and the corners to round.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        // The room for the shadow is on the inner side only; the outer side touches the edge.
        const QRectF body =
            rightToLeft ? QRectF(0, 4, width() - 6, height() - 10) : QRectF(6, 4, width() - 6, height() - 10);
        const qreal r = 20;
        QPainterPath shape;
        if (rightToLeft) {
            // At the left edge: the right-hand corners are round.
            shape.moveTo(body.topLeft());
            shape.lineTo(body.right() - r, body.top());
            // Qt measures arc angles anticlockwise from three o'clock, so starting at 90 with a
            // sweep of -90 runs clockwise from the top of the circle to its right side.
            shape.arcTo(QRectF(body.right() - 2 * r, body.top(), 2 * r, 2 * r), 90, -90);
            shape.lineTo(body.right(), body.bottom() - r);
            shape.arcTo(QRectF(body.right() - 2 * r, body.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
            shape.lineTo(body.bottomLeft());
        } else {
            // The mirror image, drawn anticlockwise from the top right corner, hence the positive
            // sweeps.
            shape.moveTo(body.topRight());
            shape.lineTo(body.left() + r, body.top());
            shape.arcTo(QRectF(body.left(), body.top(), 2 * r, 2 * r), 90, 90);
            shape.lineTo(body.left(), body.bottom() - r);
            shape.arcTo(QRectF(body.left(), body.bottom() - 2 * r, 2 * r, 2 * r), 180, 90);
            shape.lineTo(body.bottomRight());
        }
        shape.closeSubpath();
        // Painted before the shape, which then covers the part of the shadow beneath it. While the
        // button is held down, the shadow's shade drops from 60 to 40 and the fill darkens.
        ui::paintSoftShadow(p, body, 12, ui::Theme::shade(isDown() ? 40 : 60), 6, QPointF(0, 2));
        p.fillPath(shape, isDown() ? ui::Theme::settingsAmber.darker(110) : ui::Theme::settingsAmber);
        const QPointF centre = body.center();
        // Half of the icon's 25 pixels is 12.5, which centres it on the body, not on the widget
        // with its shadow room.
        p.drawPixmap(QPointF(centre.x() - 12.5, centre.y() - 12.5),
                     ui::iconPixmap(QStringLiteral("settings"), ui::Theme::white, 25));
    }
};

} // namespace

// The state is made in the initialiser list because buildFigures() connects a signal to it. It is
// a child of the page and is deleted with it.
HomeDashboard::HomeDashboard(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new HomeDashboardState(context, this))
{
    setObjectName(QStringLiteral("HomeDashboard"));
    setTitle(QStringLiteral("الرئيسية"));
    ui::setSurface(this, ui::Theme::background);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width. With the horizontal bar off as well, the page scrolls
    // only up and down.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    // Made without a parent: the scroll area takes ownership in setWidget() below, once the layout
    // is filled.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("homeBody"));
    ui::setSurface(body, ui::Theme::background);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(body);
    outer->addLayout(ui::MaxWidthBox::centredRow(content, kColumnWidth));
    // Takes the spare height on a tall window, so that the content stays at the top instead of
    // spreading out.
    outer->addStretch();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 8, 4, 16);
    column->setSpacing(0);

    // The statistics area: one of its three faces at a time.
    m_loadingView = home::statisticsPlaceholder(content);
    m_failedView = buildFailed();
    m_figuresView = buildFigures();
    // A hidden widget takes no room in a box layout, so all three faces can sit in the column and
    // the visible one alone sets the area's height.
    column->addWidget(m_loadingView);
    column->addWidget(m_failedView);
    column->addWidget(m_figuresView);
    column->addSpacing(12);

    // The news area.
    m_newsLoading = new NewsPlaceholder(content);
    column->addWidget(m_newsLoading);
    m_noNews = new QLabel(HomeDashboardState::noNewsText(), content);
    m_noNews->setObjectName(QStringLiteral("noNewsLabel"));
    m_noNews->setAlignment(Qt::AlignCenter);
    m_noNews->setFont(ui::Theme::pixelFont(16));
    ui::setTextColour(m_noNews, ui::Theme::grey);
    column->addWidget(m_noNews);
    m_scroll->setWidget(body);

    connect(m_state, &HomeDashboardState::changed, this, &HomeDashboard::render);
    // The connection comes first because start() emits changed before it returns. This direct call
    // sets each widget's visibility from the state's initial flags, which show both areas as
    // loading.
    render();
    m_state->start();
}

QWidget* HomeDashboard::buildAppBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("homeAppBar"));
    bar->setFixedHeight(60);
    ui::setSurface(bar, ui::Theme::background);
    auto* row = new QHBoxLayout(bar);
    // In a right-to-left layout the title starts 16 pixels in from the right, while the zero left
    // margin lets the settings button touch the page's edge.
    row->setContentsMargins(0, 0, 16, 0);
    auto* title = new QLabel(QStringLiteral(" الصفحة الرئيسية"), bar);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setFont(ui::Theme::pixelFont(22, QFont::Bold));
    ui::setTextColour(title, ui::Theme::black);
    row->addWidget(title);
    row->addStretch();
    m_settings = new SettingsButton(bar);
    connect(m_settings, &QAbstractButton::clicked, this, &HomeDashboard::accountRequested);
    row->addWidget(m_settings);
    return bar;
}

// The failed face: a message above a retry button, with stretches on both sides that keep the
// button at its own width in the centre.
QWidget* HomeDashboard::buildFailed()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("statisticsFailed"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 48, 16, 48);
    column->setSpacing(16);
    auto* text = new QLabel(HomeDashboardState::loadFailedText(), view);
    text->setObjectName(QStringLiteral("statisticsFailedText"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(ui::Theme::pixelFont(16, QFont::DemiBold));
    ui::setTextColour(text, ui::Theme::captionText);
    column->addWidget(text);
    m_retry = new ui::FilledButton(HomeDashboardState::retryText(), ui::Theme::primary,
                                   QStringLiteral("refresh"), view);
    m_retry->setObjectName(QStringLiteral("statisticsRetry"));
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(m_retry);
    centred->addStretch();
    column->addLayout(centred);
    // The retry sets the loading flag and emits changed, so render() swaps this face for the
    // loading one while the new read runs.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->retryStatistics(); });
    return view;
}

// The figures face, from top to bottom: the received amount, the grid of tiles, the debt books
// card and the reports card. The values are left to render(); only titles, colours, icons and tap
// actions are set here.
QWidget* HomeDashboard::buildFigures()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("statisticsFigures"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_received = new ReceivedTodayCard(view);
    // The eye goes straight to the state, whose changed signal brings the new look back through
    // render(). A tap on the card itself opens the day's payments instead.
    connect(m_received, &ReceivedTodayCard::eyePressed, m_state, &HomeDashboardState::togglePaymentsAmount);
    connect(m_received, &ReceivedTodayCard::activated, this,
            [this] { showDailyPaymentsSheet(this, m_context); });
    column->addWidget(m_received);

    auto* dueToday = new StatisticsTile(QStringLiteral("مستحقين اليوم"), ui::Theme::dueTodayBlue,
                                        QStringLiteral("schedule"), view);
    dueToday->setTapAction([this] { showDueTodayCustomersSheet(this, m_context); });
    auto* late = new StatisticsTile(QStringLiteral("متأخرين"), ui::Theme::lateRed,
                                    QStringLiteral("error_outline"), view);
    late->setTapAction([this] { showLateCustomersSheet(this, m_context); });
    auto* invoices = new StatisticsTile(QStringLiteral("فواتير اليوم"), ui::Theme::invoicesGreen,
                                        QStringLiteral("today"), view);
    invoices->setTapAction([this] { showTodaysInvoicesSheet(this, m_context); });
    // The customers tile opens nothing.
    auto* customers =
        new StatisticsTile(QStringLiteral("عدد العملاء"), ui::Theme::navy, QStringLiteral("group"), view);
    // render() fills the tiles by position, so this order must match its indexes: 0 due today, 1
    // late, 2 invoices, 3 customers. A tile moved here alone would show another tile's figure.
    m_tiles = {dueToday, late, invoices, customers};
    auto* gridBox = new QWidget(view);
    auto* gridRow = new QVBoxLayout(gridBox);
    gridRow->setContentsMargins(12, 8, 12, 8);
    gridRow->addWidget(new StatisticsGrid(dueToday, late, invoices, customers, gridBox));
    column->addWidget(gridBox);

    // The card receives its action as a function, unlike the reports card below, which is
    // connected through its signal.
    m_debtBooks = new DebtBooksPromoCard(
        QStringLiteral("دفاتر الديون"), QStringLiteral("سجل ديون عملائك اليومية"),
        [this] { openDebtBooks(); }, view);
    column->addWidget(m_debtBooks);
    m_reports = new ReportsCard(view);
    connect(m_reports, &ReportsCard::tapped, this, [this] { showPrintReportsSheet(this, m_context); });
    column->addWidget(m_reports);
    return view;
}

// Compares the whole title exactly, so the caller must pass the same Arabic text that
// buildFigures() gave the tile.
StatisticsTile* HomeDashboard::tile(const QString& title) const
{
    for (StatisticsTile* t : m_tiles) {
        if (t->title() == title)
            return t;
    }
    return nullptr;
}

// Defined here and not in the header because turning a NewsPlaceholder pointer into a QWidget
// pointer needs the full class, which the header only declares.
QWidget* HomeDashboard::newsPlaceholder() const
{
    return m_newsLoading;
}

// Rewrites everything that depends on the state, whatever changed, so a new piece of state needs a
// line here and a changed signal after it is set. Calling it again with the same state gives the
// same page.
void HomeDashboard::render()
{
    const HomeDashboardState::StatisticsView view = m_state->statisticsView();
    m_loadingView->setVisible(view == HomeDashboardState::StatisticsView::Loading);
    m_failedView->setVisible(view == HomeDashboardState::StatisticsView::Failed);
    m_figuresView->setVisible(view == HomeDashboardState::StatisticsView::Figures);
    // Matches the state's own rule: retryStatistics() does nothing while the figures load.
    m_retry->setEnabled(!m_state->statisticsLoading());

    // The figures are set even while their face is hidden, so they are already current when it
    // appears.
    m_received->setAmount(m_state->figure(figure::paymentsToday), m_state->amountsShown());
    m_tiles[0]->setFigure(m_state->figure(figure::dueToday));
    m_tiles[1]->setFigure(m_state->figure(figure::late));
    m_tiles[2]->setFigure(m_state->figure(figure::newInstallmentsToday));
    m_tiles[3]->setFigure(m_state->figure(figure::customerCount));
    m_reports->setOpenContracts(m_state->figure(figure::allInstallments));

    m_newsLoading->setVisible(m_state->newsLoading());
    // An empty list means "no news" only once loading has ended; until then the placeholder stands
    // in its place. When there are rows, both are hidden.
    m_noNews->setVisible(!m_state->newsLoading() && m_state->newsRows().isEmpty());
}

void HomeDashboard::openDebtBooks()
{
    ui::Navigator* navigator = ui::Navigator::of(this);
    // Without a navigator around the page there is nowhere to push, so the tap does nothing. The
    // check comes before the shell is created, so none is left without an owner.
    if (!navigator)
        return;
    navigator->push(new debtbooks::DebtBooksHomeShell(m_context));
}

void HomeDashboard::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    // The placeholder gets the column's width, not the window's: a page 1000 pixels wide gives
    // 760, one of 500 gives 500.
    m_newsLoading->setPageWidth(std::min(width(), kColumnWidth));
}

} // namespace velto::home
