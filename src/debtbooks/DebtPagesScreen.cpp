/*
 * Shows the pages of one debt book as a searchable, filterable list of cards that slide aside to
 * reveal their actions. DebtPagesState holds the pages, the search and the filter; each changed()
 * leads to render(), which picks the loading, empty or list view and gives the list its row count.
 * The list then binds its cards by row number, and a tap or action passes that number to a
 * handler. The handlers look the page up at once and keep it while they wait for a dialog, sheet
 * or pushed screen, then reload where the pages may have changed.
 */
#include "debtbooks/DebtPagesScreen.h"

#include "common/AppContext.h"
#include "common/views/SlideActionsFrame.h"
#include "core/Clock.h"
#include "debtbooks/AddDebtPageSheet.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageCard.h"
#include "debtbooks/DebtPageDetailsScreen.h"
#include "debtbooks/DebtPageDetailsState.h"
#include "debtbooks/DebtPageScreen.h"
#include "debtbooks/DebtPagesState.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/ReceiveDebtPaymentSheet.h"
#include "ui/BackBar.h"
#include "ui/CrossFade.h"
#include "ui/FloatingButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/RowEntrance.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

using Side = views::SlideActionsFrame::Side;

namespace {

// The list dissolves into its new face whenever the number of its pages changes, and its cards
// come in one after another: the first 300 ms after the list is built, each next one 100 ms later.
constexpr int kListFadeMs = 400;
// Row 0 starts at 300 ms; row 3 starts at 300 + 3 * 100 = 600 ms and is fully in at 900 ms.
constexpr int kCardDelayMs = 300;
constexpr int kCardStepMs = 100;
constexpr int kCardFadeMs = 300;

} // namespace

DebtPagesScreen::DebtPagesScreen(AppContext& context, ui::Page* shell, QString bookId, QString bookName,
                                 QString colour, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(new DebtPagesState(context, std::move(bookId), this)),
      m_colour(parseBookColor(colour, ui::Theme::orange))
{
    setObjectName(QStringLiteral("DebtPagesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The bar is given the shell because it works on a ui::Page, and this widget is a plain
    // QWidget placed inside one.
    QWidget* bar = ui::backBar(shell, QStringLiteral(" صفحات") + QLatin1Char(' ') + bookName);
    ui::setBottomRoundedSurface(bar, m_colour, 20);
    column->addWidget(bar);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("pageSearch"));
    m_search->setMinimumHeight(42);
    m_search->addAction(ui::icon(QStringLiteral("search"), m_colour, 20), QLineEdit::LeadingPosition);
    m_searchKey = new QToolButton(this);
    m_searchKey->setObjectName(QStringLiteral("PageSearchModeMenu"));
    m_searchKey->setIcon(ui::icon(QStringLiteral("tune"), m_colour, 24));
    m_searchKey->setIconSize(QSize(24, 24));
    m_searchKey->setPopupMode(QToolButton::InstantPopup);
    m_searchKey->setAutoRaise(true);
    auto* menu = new QMenu(m_searchKey);
    const QList<std::pair<QString, QString>> keys{
        {QStringLiteral("بحث باسم الزبون"), QStringLiteral("client_name")},
        {QStringLiteral("بحث باسم الصفحة"), QStringLiteral("page_name")},
        {QStringLiteral("بحث برقم الصفحة"), QStringLiteral("page_number")}};
    // The key is copied into each action's lambda, since the loop variable is gone by the time an
    // entry is chosen. With m_state as the context object, the connection ends when the state is
    // destroyed.
    for (const auto& [label, key] : keys)
        menu->addAction(label, m_state, [this, key = key] { m_state->setSearchKey(key); });
    m_searchKey->setMenu(menu);
    auto* filter = new QToolButton(this);
    filter->setObjectName(QStringLiteral("pageFilter"));
    filter->setToolTip(QStringLiteral("تصفية الصفحات"));
    filter->setIcon(ui::icon(QStringLiteral("filter_list"), m_colour, 26));
    filter->setIconSize(QSize(26, 26));
    filter->setAutoRaise(true);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchKey);
    searchRow->addWidget(filter);
    column->addLayout(searchRow);

    m_count = ui::textLabel(QString(), 14, QFont::Bold, this);
    m_count->setContentsMargins(20, 0, 20, 0);
    ui::setTextColour(m_count, ui::Theme::secondaryText);
    column->addWidget(m_count);

    m_body = new QStackedWidget(this);
    m_loadingView = debtLoadingView(QStringLiteral("جاري تحميل الصفحات..."), m_body);
    m_emptyView = new QWidget(m_body);
    {
        auto* c = new QVBoxLayout(m_emptyView);
        c->addStretch();
        c->addWidget(new ui::IconFigure(QStringLiteral("note_add"), ui::Theme::grey, 180,
                                        ui::IconFigure::Motion::Once, m_emptyView),
                     0, Qt::AlignHCenter);
        c->addWidget(ui::centredLabel(QStringLiteral("لا توجد صفحات حالياً"), 18, QFont::Bold, m_emptyView));
        c->addWidget(
            ui::centredLabel(QStringLiteral("انقر على + لإضافة صفحة جديدة"), 14, QFont::Normal, m_emptyView));
        c->addStretch();
    }
    m_list = new ui::VirtualColumn(m_body);
    m_list->setObjectName(QStringLiteral("pageList"));
    m_list->setMargins(16);
    m_list->setSpacing(10);
    // Leaves room after the last card so that it can be scrolled clear of the floating add button.
    m_list->setEndRoom(ui::FloatingButton::clearance());
    m_list->setFactory(
        [](QWidget* parent) { return new views::SlideActionsFrame(new DebtPageCard, parent); });
    // Cards are looked up by row number when needed, because the list does not tie one widget to
    // one row. The last three arguments are the fade, the step and the delay, in that order; all
    // are plain numbers, so a swap would still compile.
    m_cardsEntrance = new ui::RowEntrance([this](int row) { return m_list->widgetFor(row); }, this, 15,
                                          kCardFadeMs, kCardStepMs, kCardDelayMs);
    // Fills a card for the row it is to show. One widget can be bound again and again to different
    // rows, so everything that depends on the row has to be set here and not in the factory.
    m_list->setBinder([this](QWidget* w, int row) {
        auto* frame = static_cast<views::SlideActionsFrame*>(w);
        static_cast<DebtPageCard*>(frame->face())
            ->setRow(m_state->shownPages().value(row), m_colour, m_context.clock.today());
        m_cardsEntrance->bind(frame, row);
        // Drops the connection of the previous binding. Without it, a card bound first to row 2
        // and later to row 9 would open both pages on one tap.
        frame->disconnect(this);
        connect(frame, &views::SlideActionsFrame::tapped, this, [this, row] { openDebtPage(row); });
        // The callbacks hold only the row number; the page behind it is looked up when the action
        // is pressed.
        frame->setActions(Side::Start,
                          {{QStringLiteral("حذف"), QStringLiteral("delete"), ui::Theme::red,
                            [this, row] { requestDeletion(row); }}},
                          0.25);
        frame->setActions(Side::End,
                          {{QStringLiteral("استلام قسط"), QStringLiteral("payments"), ui::Theme::primary,
                            [this, row] { openReceiveDebtPayment(row); }},
                           {QStringLiteral("تفاصيل"), QStringLiteral("info"), ui::Theme::blue,
                            [this, row] { openDebtPageDetails(row); }}},
                          0.5);
    });
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);
    // A child of the stack but not one of its pages, so setCurrentWidget() neither shows nor hides
    // it and it serves the list and the empty view alike.
    m_add = new ui::FloatingButton(QStringLiteral("add"), m_colour, m_body);
    m_add->setObjectName(QStringLiteral("addPage"));

    connect(m_state, &DebtPagesState::changed, this, &DebtPagesScreen::render);
    connect(m_state, &DebtPagesState::notice, this, [this](const Notice& n) { showDebtNotice(this, n); });
    connect(m_search, &QLineEdit::textChanged, m_state, &DebtPagesState::searchDebtPages);
    connect(filter, &QToolButton::clicked, this, [this] { openPageFilterSheet(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { openAddDebtPageSheet(); });
    // Sets the search hint, the count and the first view before any data has come. The connections
    // above are made first, so a change emitted early in the load already reaches render().
    render();
    m_state->loadDebtPages();
}

QWidget* DebtPagesScreen::currentBody() const
{
    return m_body->currentWidget();
}

// Compares the wanted view and row count with those on screen and animates only if one of them
// differs. A search that swaps one page for another but keeps the count therefore updates without
// a fade.
void DebtPagesScreen::render()
{
    const int shown = int(m_state->shownPages().size());
    m_search->setPlaceholderText(m_state->searchHint());
    m_count->setText(QStringLiteral("الصفحات (") + QString::number(shown) + QLatin1Char(')'));
    QWidget* body = m_state->isLoading() ? m_loadingView
                    : shown == 0         ? m_emptyView
                                         : static_cast<QWidget*>(m_list);
    // The loading and empty views count as 0 rows, so the list is emptied behind them. A reload of
    // 5 pages that passes through the loading view goes 5, 0, 5 and lets the cards come in again.
    const int listed = body == m_list ? shown : 0;
    const bool rebuilt = listed != m_list->rowCount();
    // The fade is called while the old view is still the current one; the switch and the new row
    // count follow it.
    if (body != m_body->currentWidget() || rebuilt)
        ui::crossFade(m_body, kListFadeMs);
    m_body->setCurrentWidget(body);
    // Started before the row count is set, so the entrance is already running when the binder
    // hands it the new cards. An emptied list has nothing to bring in.
    if (rebuilt && listed > 0)
        m_cardsEntrance->start();
    // Called even when the count is unchanged, since the pages behind the same row numbers may be
    // different ones.
    m_list->setRowCount(listed);
}

// The sheet works directly on this list's state and hands back no result, so nothing is left to do
// here after it closes.
QCoro::Task<void> DebtPagesScreen::openAddDebtPageSheet()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.85;
    options.barrierColor = ui::Theme::shade(153);
    co_await ui::showBottomSheet(this, new AddDebtPageSheet(*m_state), options);
}

// The sheet is built anew on each opening, so the marked choice is the filter in force at that
// moment. Closing it without a choice leaves the filter as it was.
QCoro::Task<void> DebtPagesScreen::openPageFilterSheet()
{
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 8, 20, 20);
    column->addWidget(ui::textLabel(QStringLiteral("تصفية الصفحات"), 18, QFont::Bold, sheet));
    const QList<std::pair<QString, DebtPageFilter>> choices{
        {QStringLiteral("عرض الجميع"), DebtPageFilter::All},
        {QStringLiteral("الصفحات المستحقة والمتأخرة"), DebtPageFilter::DueAndOverdue},
        {QStringLiteral("الصفحات المكتملة"), DebtPageFilter::Completed}};
    for (const auto& [label, choice] : choices) {
        const bool on = m_state->filter() == choice;
        auto* row = new QPushButton(
            ui::icon(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                     m_colour, 22),
            label, sheet);
        row->setFont(ui::Theme::pixelFont(15, on ? QFont::Bold : QFont::Normal));
        row->setMinimumHeight(48);
        row->setCursor(Qt::PointingHandCursor);
        ui::makeLightButton(row, ui::Theme::textColor, 12);
        // The buttons are children of the sheet, so the captured pointer is valid whenever one is
        // clicked. The filter is set first and the sheet closed after it.
        connect(row, &QPushButton::clicked, this, [this, sheet, choice = choice] {
            m_state->setFilter(choice);
            ui::closeOverlay(sheet);
        });
        column->addWidget(row);
    }
    ui::SheetOptions options;
    options.initial = 0.4;
    options.min = 0.2;
    options.max = 0.7;
    co_await ui::showBottomSheet(this, sheet, options);
}

QCoro::Task<void> DebtPagesScreen::requestDeletion(int shownIndex)
{
    // The page is kept as a copy because the row number may mean another page once a search, a
    // filter or a reload has changed the list during the dialog. An index out of range yields an
    // empty map, which ends the call.
    const RowMap page = m_state->shownPages().value(shownIndex);
    if (page.isEmpty())
        co_return;
    // Asked before the confirmation, so the merchant is not made to confirm a deletion that would
    // then be refused.
    if (const auto refusal = m_state->requestDebtPageDeletion(page)) {
        showDebtPageError(this, refusal->text());
        co_return;
    }
    const ui::PageGuard guard(this);
    const bool yes = co_await confirmDebtDeletion(
        this, m_context, QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد من حذف الصفحة؟"),
        page.text(QStringLiteral("page_name")),
        QStringLiteral("سيتم حذف جميع البيانات المتعلقة بها نهائيًا."));
    if (guard.gone() || !yes)
        co_return;
    const ui::WriteHold hold(this);
    co_await m_state->deleteDebtPage(page);
}

// The push is awaited until the opened page is closed, and the list is then loaded again, because
// items added or deleted there can change what the cards show.
QCoro::Task<void> DebtPagesScreen::openDebtPage(int shownIndex)
{
    const RowMap page = m_state->shownPages().value(shownIndex);
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (page.isEmpty() || !navigator)
        co_return;
    const ui::PageGuard guard(this);
    // The arguments are copied out of the row, so the opened page does not depend on this list
    // while it reloads or changes.
    DebtPageArgs args{page.text(QStringLiteral("id")), page.text(QStringLiteral("page_name")),
                      pageCustomerName(page), page.text(QStringLiteral("client_id")),
                      debtAmount(page.value(QStringLiteral("credit_limit")))};
    co_await navigator->push(new DebtPageScreen(m_context, std::move(args)));
    if (guard.gone())
        co_return;
    co_await m_state->loadDebtPages();
}

// Needs no navigator, since the sheet opens over this list. A sheet closed without saving returns
// false and spares the reload.
QCoro::Task<void> DebtPagesScreen::openReceiveDebtPayment(int shownIndex)
{
    const RowMap page = m_state->shownPages().value(shownIndex);
    if (page.isEmpty())
        co_return;
    const ui::PageGuard guard(this);
    const bool saved = co_await showReceiveDebtPaymentSheet(this, m_context, page);
    // The list reloads behind the saved dialog.
    if (!guard.gone() && saved)
        co_await m_state->loadDebtPages();
}

QCoro::Task<void> DebtPagesScreen::openDebtPageDetails(int shownIndex)
{
    const RowMap page = m_state->shownPages().value(shownIndex);
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (page.isEmpty() || !navigator)
        co_return;
    const ui::PageGuard guard(this);
    auto* details = new DebtPageDetailsScreen(m_context, page);
    // Connected before the push, so an edit reaches the list's state while the details are still
    // open. Qt drops the connection when either state is destroyed.
    connect(details->state(), &DebtPageDetailsState::pageEdited, m_state, &DebtPagesState::replacePage);
    co_await navigator->push(details);
    if (guard.gone())
        co_return;
    // Runs whether or not anything was edited. The details pointer is not used after the push, as
    // the screen may already be deleted by then.
    co_await m_state->reloadWithLoadingView();
}

} // namespace velto::debtbooks
