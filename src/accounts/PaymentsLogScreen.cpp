/*
 * Shows the payments log as a page: the filter bar on top and, below it, one of four views for
 * loading, empty, failed or the list. The payments live in PaymentsLogState; each changed() from
 * it runs render(), which picks the view and refills sums, count and list. Clicks go the other
 * way, as calls into the state or into dialogs. The list makes its cards with makeCard() and fills
 * them with bindCard(), so one card may stand for different payments over time.
 */
#include "accounts/PaymentsLogScreen.h"

#include "accounts/CustomerInvoicesDialog.h"
#include "accounts/PaymentCard.h"
#include "accounts/PaymentDeleteDialog.h"
#include "accounts/PaymentsFilterBar.h"
#include "accounts/PaymentsLogState.h"
#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "core/Money.h"
#include "delegates/DelegatePaymentsReportScreen.h"
#include "installments/InstallmentsEmptyState.h"
#include "installments/InstallmentsLoadingState.h"
#include "installments/InstallmentsSummaryBar.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::accounts {

namespace {

constexpr int kEntranceMs = 800;

QString money(double v)
{
    return formatAmount(v) + QStringLiteral(" د.ع");
}

} // namespace

PaymentsLogScreen::PaymentsLogScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new PaymentsLogState(context, this)),
      m_delegates(new ui::FilledButton(QStringLiteral("تسديدات المندوبين"), ui::Theme::amber,
                                       QStringLiteral("groups"), this, 12)),
      m_filterBar(new PaymentsFilterBar(context, m_state, this)), m_body(new QStackedWidget(this)),
      m_loadingView(new installments::InstallmentsLoadingState(this)),
      m_emptyView(new installments::InstallmentsEmptyState(this)), m_failedView(buildFailedView()),
      m_listView(new QWidget(this)), m_list(new ui::VirtualColumn(this)),
      m_summary(new installments::InstallmentsSummaryBar({{QStringLiteral("💵 المستلم"), 1},
                                                          {QStringLiteral("📈 الربح"), 1},
                                                          {QStringLiteral("💼 رأس المال"), 1}},
                                                         this)),
      m_count(ui::centredLabel(QString(), 14, QFont::Bold, this)),
      m_arriving(ui::centredLabel(QStringLiteral("جاري تحميل البيانات..."), 14, QFont::Bold, this))
{
    setObjectName(QStringLiteral("PaymentsLogScreen"));
    setTitle(QStringLiteral("التسديدات"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);

    auto* bar = new QHBoxLayout;
    QLabel* title = ui::textLabel(QStringLiteral("نافذة التسديدات"), 22, QFont::Bold, this);
    bar->addWidget(title, 1);
    m_delegates->setObjectName(QStringLiteral("delegatesButton"));
    m_delegates->setMinimumHeight(40);
    bar->addWidget(m_delegates);
    layout->addLayout(bar);
    // The bar draws its own shadow, so its entrance moves a plain area that holds it.
    m_filterArea = new QWidget(this);
    auto* barArea = new QVBoxLayout(m_filterArea);
    barArea->setContentsMargins(0, 0, 0, 0);
    barArea->addWidget(m_filterBar);
    layout->addWidget(m_filterArea);

    auto* listColumn = new QVBoxLayout(m_listView);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    listColumn->addWidget(tableHeader());
    m_arriving->setObjectName(QStringLiteral("paymentsArriving"));
    ui::setTextColour(m_arriving, ui::Theme::primary);
    m_arriving->hide();
    listColumn->addWidget(m_arriving);
    m_list->setObjectName(QStringLiteral("paymentList"));
    m_list->setSpacing(8);
    // Both callbacks read m_state when they are called, so new rows or another filter need no new
    // wiring, just a new row count.
    m_list->setFactory([this](QWidget* p) { return makeCard(p); });
    m_list->setBinder([this](QWidget* w, int row) { bindCard(w, row); });
    listColumn->addWidget(m_list, 1);
    listColumn->addWidget(m_summary);
    m_count->setObjectName(QStringLiteral("paymentCount"));
    listColumn->addWidget(m_count);
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_failedView);
    m_body->addWidget(m_listView);
    layout->addWidget(m_body, 1);

    // Without a navigator above this page the click does nothing beyond the tap.
    connect(m_delegates, &QPushButton::clicked, this, [this] {
        ui::hapticTap();
        // What the report page returns plays no part here.
        if (ui::Navigator* navigator = ui::Navigator::of(this))
            navigator->push(new delegates::DelegatePaymentsReportScreen(m_context));
    });
    // The eye does not switch the bar itself: the state keeps the choice, and render() carries it
    // back to the bar.
    connect(m_summary, &installments::InstallmentsSummaryBar::eyeClicked, m_state,
            &PaymentsLogState::toggleSummary);
    connect(m_state, &PaymentsLogState::changed, this, &PaymentsLogScreen::render);
    // Draws the state as it is before the load. start() comes last, when the views and connections
    // are there to take its changes.
    render();
    // The entrance: the filter bar comes down from one bar height above, the log area up from
    // half its height, both fading in; the cards ride in with the log area.
    ui::slideFadeIn(m_filterArea, -qMax(1, m_filterArea->sizeHint().height()), kEntranceMs);
    // The lower bound of 1 keeps some distance to travel when the height is 0; a height of 600
    // gives a start 300 below.
    ui::slideFadeIn(m_body, qMax(1, height()) / 2.0, kEntranceMs);
    m_state->start();
}

QWidget* PaymentsLogScreen::logArea() const
{
    return m_body;
}

// Runs inside the constructor's initialiser list, so it may use only members set up before
// m_failedView. The retry handler is no exception to that: it reads m_state at the click, not
// here.
QWidget* PaymentsLogScreen::buildFailedView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("paymentsFailed"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 48, 16, 48);
    column->setSpacing(16);
    column->addStretch();
    QLabel* text = ui::centredLabel(QStringLiteral("تعذر تحميل التسديدات، تحقق من الاتصال ثم أعد المحاولة"),
                                    16, QFont::DemiBold, view);
    text->setObjectName(QStringLiteral("paymentsFailedText"));
    column->addWidget(text);
    auto* retry = new ui::FilledButton(QStringLiteral("إعادة المحاولة"), ui::Theme::primary,
                                       QStringLiteral("refresh"), view);
    retry->setObjectName(QStringLiteral("paymentsRetry"));
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(retry);
    centred->addStretch();
    column->addLayout(centred);
    column->addStretch();
    // The reload is started and not awaited; its progress and outcome reach the page through
    // changed() and render().
    connect(retry, &QPushButton::clicked, this, [this] { m_state->reloadForPeriod(); });
    return view;
}

QWidget* PaymentsLogScreen::tableHeader()
{
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("paymentsTableHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(band, ui::Theme::primary, 10);
    auto* line = new QHBoxLayout(band);
    // The same room as a card's, so the labels stand over their columns.
    line->setContentsMargins(11, 10, 11, 10);
    line->setSpacing(6);
    const QStringList labels{QStringLiteral("اسم العميل"),  QStringLiteral("المبلغ المسدد"),
                             QStringLiteral("تاريخ الدفع"), QStringLiteral("الصنف"),
                             QStringLiteral("الفائدة"),     QStringLiteral("الإجراءات")};
    // Taken from the card, so a change of its column widths moves the header along with it.
    const QList<int> stretches = PaymentCard::columnStretches();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QLabel* label = ui::textLabel(labels.at(i), 14, QFont::Bold, band);
        ui::setTextColour(label, ui::Theme::white);
        label->setAlignment(i == 0 ? (Qt::AlignVCenter | Qt::AlignLeading) : Qt::AlignCenter);
        // Ignored takes the label's text out of the width calculation, leaving the stretches alone
        // to share the line; a long label would otherwise push its column out of step with the
        // cards.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (i < stretches.size()) {
            line->addWidget(label, stretches.at(i));
        } else {
            // Over the actions, as wide as the card's buttons.
            // Fixed, not the columns' Ignored: the layout leaves no room for an Ignored label.
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            label->setFixedWidth(PaymentCard::actionsWidth());
            line->addWidget(label);
        }
    }
    // Keeps the card's arrow width free at the end, so that the columns before it get the same
    // share of the line as in a card.
    line->addSpacing(PaymentCard::ArrowWidth);
    return band;
}

void PaymentsLogScreen::render()
{
    // render() runs on every change, so the bar is told only when the choice really differs.
    if (m_summary->sumsVisible() != m_state->summaryShown())
        m_summary->setSumsVisible(m_state->summaryShown());
    // Until the first page of a load is in, the loading figure; after it the cards of the rows in
    // so far, with a line saying that more are coming.
    if (m_state->isLoading() && !m_state->pagesArriving()) {
        // The list behind this view is not emptied; bindCard() leaves a card alone when the state
        // has no payment for its row.
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    const int shown = m_state->shownCount();
    if (shown == 0) {
        m_list->setRowCount(0);
        // No shown row has three causes, and the order of the tests tells them apart. With pages
        // still coming, say 50 rows in and none matching the search, a match may yet arrive, so
        // the loading view stays. Only after the load does a failure count, and what remains is a
        // log with nothing to show.
        m_body->setCurrentWidget(m_state->isLoading()    ? m_loadingView
                                 : m_state->loadFailed() ? m_failedView
                                                         : m_emptyView);
        return;
    }
    // With rows on show a running load appears as this line alone, and the cards stay usable.
    m_arriving->setVisible(m_state->isLoading());
    const PaymentsSummary sums = m_state->summary();
    m_summary->setValueTexts({money(sums.received), money(sums.profit), money(sums.capital)});
    m_count->setText(QStringLiteral(" عدد الأقساط المستلمة: ") + QString::number(sums.count));
    m_body->setCurrentWidget(m_listView);
    // The row count goes in before refreshOpenRows(), which relies on the rows having just been
    // filled.
    m_list->setRowCount(shown);
    refreshOpenRows();
}

QWidget* PaymentsLogScreen::currentBody() const
{
    return m_body->currentWidget();
}

PaymentCard* PaymentsLogScreen::cardAt(int row) const
{
    // Null when the list hands back no widget for the row, so a caller has to test the result.
    return qobject_cast<PaymentCard*>(m_list->widgetFor(row));
}

QWidget* PaymentsLogScreen::makeCard(QWidget* parent)
{
    auto* card = new PaymentCard(parent);
    // The card is asked for its payment at the click, not when it is made, because bindCard() may
    // have given it another one since. Capturing the card is sound: the connection ends when the
    // card is destroyed.
    connect(card, &PaymentCard::toggleRequested, this, [this, card] {
        ui::hapticTap();
        m_state->toggleOpen(card->paymentId());
    });
    connect(card, &PaymentCard::printRequested, this,
            [this, card] { CustomerInvoicesDialog::open(this, m_context, card->row()); });
    connect(card, &PaymentCard::deleteRequested, this, [this, card] {
        // The payment is taken by value, so the deletion keeps its own copy through the password
        // and the dialog even if this card is bound to another row meanwhile.
        PaymentDeleteDialog::startPaymentDeletion(this, m_context, m_state, card->row());
    });
    return card;
}

void PaymentsLogScreen::bindCard(QWidget* widget, int row)
{
    // The static cast holds because makeCard(), the list's only factory, makes nothing but
    // PaymentCard.
    auto* card = static_cast<PaymentCard*>(widget);
    // `row` counts the shown payments, after filter and sort, while paymentRows() is in load
    // order. With shown positions 4, 0, 2, row 1 is payment 0.
    const qsizetype at = m_state->shownRowAt(row);
    if (at < 0)
        return;
    const RowMap& payment = m_state->paymentRows().at(at);
    card->setRow(payment, m_state->isOpen(payment.text(QStringLiteral("id"))));
}

void PaymentsLogScreen::refreshOpenRows()
{
    // The list has just filled its rows anew: measuring the open ones again is only needed when
    // they are other rows than before.
    QList<int> open = m_state->openShownRows();
    // Equal lists mean the same positions are open, so the list's own heights are left as they
    // are.
    if (open == m_openRows)
        return;
    // Remembered before the move below, which may leave `open` empty; the other way round the next
    // comparison would run against a list without its rows.
    m_openRows = open;
    m_list->setOwnHeightRows(std::move(open));
}

} // namespace velto::accounts
