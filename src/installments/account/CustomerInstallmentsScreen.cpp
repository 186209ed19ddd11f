/*
 * Shows one customer's contracts in a stack of four panes, one of them chosen by how the state's
 * load stands. The state's changed signal runs render, which switches the pane and then rebuilds
 * the cards from the state's rows; a new search text leaves the cards in place and changes which
 * are visible. A card's requests come back as signals that bindCard ties to this page's handlers.
 * The coroutines among them can outlast the card or the page, so they take what they need before
 * waiting and test their guards before touching a widget again.
 */
#include "installments/account/CustomerInstallmentsScreen.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/ProgressRing.h"
#include "core/Clock.h"
#include "installments/account/CustomerInstallmentCard.h"
#include "installments/account/CustomerInstallmentsState.h"
#include "installments/account/InstallmentDetailsScreen.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/PaymentHistoryTable.h"
#include "installments/contracts/DeleteInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "ui/Animations.h"
#include "ui/BackBar.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

constexpr int kBarHeight = 86;
constexpr int kEntranceMs = 500;

void showSnack(const QWidget* on, const QString& text, double seconds)
{
    ui::SnackBarOptions options;
    options.text = text;
    options.durationSeconds = seconds;
    ui::showSnackBar(on, options);
}

} // namespace

// The order matters: the panes are built first because render writes into their labels, the
// signals are connected before the load starts so that none of its changes is missed, and reload
// comes last. The state is a child of the page and is destroyed with it.
CustomerInstallmentsScreen::CustomerInstallmentsScreen(AppContext& context, QString customerId,
                                                       QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new CustomerInstallmentsState(context, std::move(customerId), this)),
      m_stack(new QStackedWidget(this)),
      m_retry(new ui::FilledButton(QStringLiteral("إعادة المحاولة"), ui::Theme::primary,
                                   QStringLiteral("refresh"), this))
{
    setObjectName(QStringLiteral("CustomerInstallmentsScreen"));
    setTitle(QStringLiteral("تفاصيل القسط"));
    ui::setSurface(this, ui::Theme::background);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildBar());

    // This label's text stays the same, so the pointer is kept just long enough to set it; the
    // other two status panes hand theirs to members.
    QLabel* loadingText = nullptr;
    m_loadingPage = buildStatusPage(QString(), loadingText, nullptr);
    loadingText->setText(QStringLiteral("جاري تحميل البيانات..."));
    ui::setTextColour(loadingText, ui::Theme::primary);
    m_failedPage = buildStatusPage(QStringLiteral("error_outline"), m_error, m_retry);
    ui::setTextColour(m_error, ui::Theme::errorText);
    m_noCustomerPage = buildStatusPage(QStringLiteral("person_off"), m_noCustomerText, nullptr);
    m_noCustomerText->setText(QStringLiteral("لا توجد بيانات للعميل"));
    m_contractsPage = buildContractsPage();
    // A stacked widget makes the first page added its current one, so the loading pane stands
    // there until render chooses.
    for (QWidget* w : {m_loadingPage, m_failedPage, m_noCustomerPage, m_contractsPage})
        m_stack->addWidget(w);
    page->addWidget(m_stack, 1);

    connect(m_retry, &QPushButton::clicked, m_state, &CustomerInstallmentsState::reload);
    connect(m_state, &CustomerInstallmentsState::changed, this, &CustomerInstallmentsScreen::render);
    connect(m_state, &CustomerInstallmentsState::statementPrintingChanged, this,
            &CustomerInstallmentsScreen::showStatementPrinting);
    connect(m_state, &CustomerInstallmentsState::queryChanged, this,
            &CustomerInstallmentsScreen::applySearch);
    // Puts the page in step with the state as it is before any request, so it does not depend on
    // reload announcing its start.
    render();
    m_state->reload();
}

// Takes the heading from title(), so the constructor must have set the title before calling this.
QWidget* CustomerInstallmentsScreen::buildBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(kBarHeight);
    ui::setBottomRoundedSurface(bar, ui::Theme::primary, 22);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    QToolButton* back = ui::backButton(this, ui::Theme::white, bar);
    QLabel* heading = ui::centredLabel(title(), 20, QFont::Bold, bar);
    heading->setObjectName(QStringLiteral("title"));
    ui::setTextColour(heading, ui::Theme::white);
    row->addWidget(back);
    row->addWidget(heading, 1);
    // As wide as the button, so that the title stands in the bar's middle.
    row->addSpacing(40);
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setPeriod(0.4);
    ui::fadeAndGrowIn(heading, kEntranceMs, 0.9, elastic, QEasingCurve(QEasingCurve::OutQuad));
    return bar;
}

// Builds a centred pane of picture, text and optional button. An empty icon name puts the progress
// ring in the picture's place. The label is handed back through text, so the caller can fill it at
// once or on a later render.
QWidget* CustomerInstallmentsScreen::buildStatusPage(const QString& icon, QLabel*& text, QPushButton* action)
{
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch();
    if (icon.isEmpty())
        column->addWidget(new ProgressRing(40, 4, ui::Theme::primary, pane), 0, Qt::AlignHCenter);
    else
        column->addWidget(ui::iconLabel(icon, ui::Theme::grey, 64, pane), 0, Qt::AlignHCenter);
    text = ui::centredLabel(QString(), 16, QFont::Bold, pane);
    ui::setTextColour(text, ui::Theme::captionText);
    column->addWidget(text);
    if (action) {
        // The retry button is made in the initializer list, before any pane exists, with the page
        // as its parent; here it moves into the pane and from then on shows and hides with it.
        action->setParent(pane);
        action->setMinimumHeight(42);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return pane;
}

// Builds the scrolling pane once, with empty labels and no cards. render fills in the name and
// phone, rebuildCards fills the card column, and applySearch sets the count and the empty view.
QWidget* CustomerInstallmentsScreen::buildContractsPage()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget at the end gives the scroll area ownership of it.
    auto* body = new QWidget;
    ui::setSurface(body, ui::Theme::background);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(12, 16, 12, 24);
    auto* content = new QWidget(body);
    outer->addLayout(ui::readableColumn(content));
    outer->addStretch();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The header card: badge, name and phone, the call button.
    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("customerHeader"));
    ui::setSurface(header, ui::Theme::tealMist, 16, ui::Theme::tealHaze);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 14, 12);
    headerRow->setSpacing(12);
    auto* badge = new QLabel(header);
    badge->setPixmap(ui::iconPixmap(QStringLiteral("person"), ui::Theme::white, 28));
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    ui::setSurface(badge, ui::Theme::primary, 26);
    headerRow->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = ui::textLabel(QString(), 18, QFont::Bold, header);
    ui::setTextColour(m_name, ui::Theme::textColor);
    m_phone = ui::textLabel(QString(), 14, QFont::Normal, header);
    ui::setTextColour(m_phone, ui::Theme::secondaryText);
    names->addWidget(m_name);
    names->addWidget(m_phone);
    headerRow->addLayout(names, 1);
    m_call = new QPushButton(header);
    m_call->setObjectName(QStringLiteral("callButton"));
    m_call->setToolTip(QStringLiteral("اتصال"));
    m_call->setIcon(ui::icon(QStringLiteral("call"), ui::Theme::white, 22));
    m_call->setIconSize(QSize(22, 22));
    m_call->setCursor(Qt::PointingHandCursor);
    ui::makeRoundButton(m_call, ui::Theme::doneGreen, 44);
    headerRow->addWidget(m_call);
    column->addWidget(header);
    connect(m_call, &QPushButton::clicked, this, &CustomerInstallmentsScreen::callCustomer);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("itemSearch"));
    m_search->setPlaceholderText(QStringLiteral("ابحث عن الصنف المطلوب..."));
    m_search->addAction(ui::icon(QStringLiteral("search"), ui::Theme::grey, 20), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(46);
    m_search->setFont(ui::Theme::pixelFont(15));
    column->addWidget(m_search);
    // The field writes to the state alone; the filtering follows from the state's queryChanged
    // signal, so the query has one holder and is still there when the cards are rebuilt.
    connect(m_search, &QLineEdit::textChanged, m_state, &CustomerInstallmentsState::setItemQuery);

    column->addWidget(ui::horizontalDivider(content));
    m_count = ui::textLabel(QString(), 16, QFont::Bold, content);
    ui::setTextColour(m_count, ui::Theme::primaryDark);
    column->addWidget(m_count);

    // Nested in the content's layout here, which is what lets rebuildCards use its parentWidget()
    // as the parent of new cards.
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(12);
    column->addLayout(m_cardColumn);

    m_empty = new QWidget(content);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 32, 0, 32);
    empty->setSpacing(12);
    empty->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), ui::Theme::grey, 56, m_empty), 0,
                     Qt::AlignHCenter);
    QLabel* none = ui::centredLabel(QStringLiteral("لا توجد أقساط متاحة"), 16, QFont::Bold, m_empty);
    ui::setTextColour(none, ui::Theme::secondaryText);
    empty->addWidget(none);
    m_clearSearch = new ui::FilledButton(QStringLiteral("مسح البحث"), ui::Theme::primary,
                                         QStringLiteral("clear"), m_empty);
    m_clearSearch->setMinimumHeight(40);
    empty->addWidget(m_clearSearch, 0, Qt::AlignHCenter);
    column->addWidget(m_empty);
    // Clearing the field emits textChanged, so the query is reset along the same path as typing.
    connect(m_clearSearch, &QPushButton::clicked, this, [this] { m_search->clear(); });

    scroll->setWidget(body);
    return scroll;
}

// Read from the stack itself, so it cannot disagree with what is on screen. Loading is the answer
// for whatever is not one of the other three panes.
CustomerInstallmentsScreen::Body CustomerInstallmentsScreen::body() const
{
    QWidget* current = m_stack->currentWidget();
    if (current == m_failedPage)
        return Body::Failed;
    if (current == m_noCustomerPage)
        return Body::NoCustomer;
    if (current == m_contractsPage)
        return Body::Contracts;
    return Body::Loading;
}

// In each branch the pane is switched before rebuildCards runs, since that method looks at the
// current pane to decide whether to make cards. With the order reversed, a finished load would
// still see the loading pane and leave the list empty.
void CustomerInstallmentsScreen::render()
{
    switch (m_state->loadState()) {
    case CustomerInstallmentsState::LoadState::Pending:
        m_stack->setCurrentWidget(m_loadingPage);
        rebuildCards();
        return;
    case CustomerInstallmentsState::LoadState::Failed:
        m_error->setText(QStringLiteral("حدث خطأ: ") + m_state->errorText());
        m_stack->setCurrentWidget(m_failedPage);
        rebuildCards();
        return;
    case CustomerInstallmentsState::LoadState::Done:
        break;
    }
    // A load that succeeded without finding the customer gets its own pane, apart from the error
    // pane, and has no retry button.
    if (!m_state->customer()) {
        m_stack->setCurrentWidget(m_noCustomerPage);
        rebuildCards();
        return;
    }
    const RowMap& customer = *m_state->customer();
    m_name->setText(customer.text(QStringLiteral("cust_name")));
    const QString phone = customer.text(QStringLiteral("cust_phone"));
    // The isolate keeps the number's digits and a leading plus in their order inside right-to-left
    // text. phoneText() returns this displayed form, or the "no number" wording, so it is not the
    // value to dial.
    m_phone->setText(phone.isEmpty() ? QStringLiteral("بدون رقم") : ui::leftToRightIsolate(phone));
    m_call->setVisible(!phone.isEmpty());
    m_stack->setCurrentWidget(m_contractsPage);
    rebuildCards();
}

// Drops every card and makes new ones in the order of the state's rows. Nothing carries over from
// an old card, so one that was open is not opened again after a reload.
void CustomerInstallmentsScreen::rebuildCards()
{
    for (CustomerInstallmentCard* card : std::as_const(m_cards)) {
        m_cardColumn->removeWidget(card);
        // Deleted later, not at once, because a rebuild can start while a signal of that very card
        // is still being handled. Until then the card lives outside the layout and the list, and a
        // QPointer to it still holds.
        card->deleteLater();
    }
    m_cards.clear();
    if (m_stack->currentWidget() != m_contractsPage)
        return;
    // Read once, so that all cards of one rebuild are judged against the same day even when
    // midnight passes meanwhile.
    const QDate today = m_state->now().date();
    for (const RowMap& row : m_state->installments()) {
        auto* card =
            new CustomerInstallmentCard(row, m_state->figures(row), today, m_cardColumn->parentWidget());
        m_cardColumn->addWidget(card);
        m_cards.append(card);
        bindCard(card);
    }
    // Comes before the entrance loop: a search text that outlived the reload hides its cards
    // first, and those are then not animated.
    applySearch();
    for (CustomerInstallmentCard* card : std::as_const(m_cards)) {
        // Visibility is asked relative to this page, so cards count as visible even while the page
        // itself is covered or not yet shown. The distance is half the card's height: a hint of
        // 120 gives 60.0, while an empty or invalid hint is raised to 1 and gives 0.5.
        if (card->isVisibleTo(this))
            ui::slideFadeIn(card, qMax(1, card->sizeHint().height()) / 2.0, kEntranceMs);
    }
}

// Relies on card i standing for row i of the state, as rebuildCards leaves them. With three cards
// and shown indexes 0 and 2, card 1 is hidden, the count reads 2 and the empty view stays hidden.
// Without cards the loop does nothing, so a query change during a load is harmless.
void CustomerInstallmentsScreen::applySearch()
{
    const QList<qsizetype> shown = m_state->shownIndexes();
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->setVisible(shown.contains(i));
    m_count->setText(QStringLiteral("الأقساط (") + QString::number(shown.size()) + QStringLiteral(")"));
    m_empty->setVisible(shown.isEmpty());
    // The button sits inside the empty view, so it appears when no card is shown and there is a
    // query to clear. A customer without contracts and without a query sees the text alone.
    m_clearSearch->setVisible(!m_state->itemQuery().isEmpty());
}

QList<CustomerInstallmentCard*> CustomerInstallmentsScreen::shownCards() const
{
    QList<CustomerInstallmentCard*> shown;
    for (CustomerInstallmentCard* card : m_cards) {
        // isHidden() tells what applySearch set on the card itself; isVisible() would also be
        // false whenever the page is not on screen.
        if (!card->isHidden())
            shown.append(card);
    }
    return shown;
}

QString CustomerInstallmentsScreen::errorText() const
{
    return m_error->text();
}

QString CustomerInstallmentsScreen::nameText() const
{
    return m_name->text();
}

QString CustomerInstallmentsScreen::phoneText() const
{
    return m_phone->text();
}

QString CustomerInstallmentsScreen::countText() const
{
    return m_count->text();
}

void CustomerInstallmentsScreen::callCustomer()
{
    if (!m_state->callCustomer())
        showSnack(this, QStringLiteral("تعذر إجراء الاتصال"), 4);
}

// The lambdas hold the bare card pointer. That works because the card is the sender: its
// connections end when it is destroyed.
void CustomerInstallmentsScreen::bindCard(CustomerInstallmentCard* card)
{
    connect(card, &CustomerInstallmentCard::opened, this, [this, card] { loadHistory(card); });
    connect(card, &CustomerInstallmentCard::receiveRequested, this, [this, card] { receive(card); });
    connect(card, &CustomerInstallmentCard::detailsRequested, this, [this, card] { openDetails(card); });
    connect(card, &CustomerInstallmentCard::deleteRequested, this, [this, card] { remove(card); });
    // The row is passed by value, so the statement keeps its own copy if the cards are rebuilt
    // while it is being made.
    connect(card, &CustomerInstallmentCard::statementRequested, this,
            [this, card] { printStatement(card->row()); });
    // A card made while a statement is under way missed the signal that announced it, so it takes
    // the present value here.
    card->setStatementPrinting(m_state->isPrintingStatement());
}

// The guard is set up before the wait and asked after it, so no notice is shown on a page that has
// gone. An empty notice means there is nothing to tell.
QCoro::Task<> CustomerInstallmentsScreen::printStatement(RowMap contract)
{
    const ui::PageGuard guard(this);
    const std::optional<Notice> notice =
        co_await m_state->printStatement(contract, ui::Theme::fontFamilies());
    if (!guard.gone() && notice)
        showNotice(this, *notice);
}

// Goes to every card, not just the one pressed, because the printing flag belongs to the whole
// page.
void CustomerInstallmentsScreen::showStatementPrinting(bool printing)
{
    for (CustomerInstallmentCard* card : std::as_const(m_cards))
        card->setStatementPrinting(printing);
}

// Reads the payments anew each time the card reports that it was opened. The card is held by a
// QPointer because a reload during the request replaces the cards while the page lives on.
QCoro::Task<> CustomerInstallmentsScreen::loadHistory(QPointer<CustomerInstallmentCard> card)
{
    if (!card)
        co_return;
    card->history()->showLoading();
    const ui::PageGuard guard(this);
    const QString id = card->row().text(QStringLiteral("id"));
    const Result<RowList> payments = co_await m_state->loadPayments(id);
    // Two separate endings: the page may be gone, or the page may still be there with this card
    // replaced. In either case the answer is dropped.
    if (guard.gone() || !card)
        co_return;
    if (!payments)
        card->history()->showError(errorDescription(payments.error()));
    else
        card->history()->showPayments(payments.value(), card->figures().totalMonths);
}

// The card is read before the wait and not touched after it, so a rebuild while the sheet is open
// does no harm to this coroutine.
QCoro::Task<> CustomerInstallmentsScreen::receive(CustomerInstallmentCard* card)
{
    RowMap row = m_state->handOverRow(card->row());
    co_await showReceiveInstallmentSheet(this, m_state->receiveFlow(), std::move(row));
}

QCoro::Task<> CustomerInstallmentsScreen::remove(CustomerInstallmentCard* card)
{
    RowMap row = m_state->handOverRow(card->row());
    // The delete flow gets a callback that it may run after this page is closed. The state dies
    // with the page, so the callback holds a QPointer to it and then does nothing.
    QPointer<CustomerInstallmentsState> state = m_state;
    std::function<void()> reload = [state] {
        if (state)
            state->reload();
    };
    co_await deleteFromCustomerPage(this, m_context, std::move(row), std::move(reload));
}

void CustomerInstallmentsScreen::openDetails(CustomerInstallmentCard* card)
{
    // The page does not wait for the details; a change saved there (notes, figures, type) is read
    // again behind them, so the page shows it on return.
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        return;
    // Created after the navigator check, so the early return leaves no parentless page behind. The
    // connection has this page's state as receiver and ends by itself if that state is destroyed
    // first.
    auto* details = new InstallmentDetailsScreen(m_context, m_state->handOverRow(card->row()));
    connect(details->state(), &InstallmentDetailsState::contractSaved, m_state,
            &CustomerInstallmentsState::reload);
    navigator->push(details);
}

} // namespace velto::installments
