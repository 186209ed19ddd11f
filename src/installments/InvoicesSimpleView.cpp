/*
 * Lists customers rather than contracts: render() groups the state's visible rows by customer, and
 * the virtual list draws one card per group. The binder reads only m_customers, so that list is
 * filled before the row count is set. The state's changed signal leads back to render(), which
 * picks between the loading figure, the empty state and the list. A click on a card opens the
 * customer's own screen by id.
 */
#include "installments/InvoicesSimpleView.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "installments/CustomerGroupCard.h"
#include "installments/InstallmentsEmptyState.h"
#include "installments/InstallmentsFilterCard.h"
#include "installments/InstallmentsLoadingState.h"
#include "installments/InstallmentsSummaryBar.h"
#include "installments/InstallmentsWindowParts.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/account/CustomerInstallmentsScreen.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

constexpr int kEntranceMs = 800;

} // namespace

// m_state has to stay declared before m_filterCard in the header, as members are built in that
// order and the card takes the state.
InvoicesSimpleView::InvoicesSimpleView(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new InstallmentsWindowState(context, InstallmentsViewKind::Simple, this)),
      m_viewButton(new QPushButton(this)),
      m_addButton(new ui::FilledButton(QStringLiteral("إضافة فاتورة جديد"), ui::Theme::primary,
                                       QStringLiteral("add"), this, 12)),
      m_filterCard(new InstallmentsFilterCard(context, m_state, this)), m_body(new QStackedWidget(this)),
      m_loadingView(new InstallmentsLoadingState(this)), m_emptyView(new InstallmentsEmptyState(this)),
      m_listView(new QWidget(this)), m_list(new ui::VirtualColumn(this)),
      m_summary(new InstallmentsSummaryBar(
          {{QStringLiteral("💵 المتبقي الكلي"), 1}, {QStringLiteral("📌 عدد الأقساط"), 1}}, this))
{
    setObjectName(QStringLiteral("InvoicesSimpleView"));
    setTitle(QStringLiteral("نافذة الفواتير"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);

    layout->addLayout(installmentsWindowBar(this, m_viewButton, QStringLiteral("view_list"), m_addButton));
    layout->addWidget(m_filterCard);

    m_list->setObjectName(QStringLiteral("customerList"));
    m_list->setSpacing(8);
    m_list->setFactory([this](QWidget* parent) { return makeCard(parent); });
    m_list->setBinder([this](QWidget* w, int row) { bindCard(w, row); });
    assembleInstallmentsBody(m_body, m_loadingView, m_emptyView, m_listView, m_list, m_summary);
    layout->addWidget(m_body, 1);

    connect(m_state, &InstallmentsWindowState::changed, this, &InvoicesSimpleView::render);
    connectInstallmentsWindowBar(this, m_context, m_state, InstallmentsViewKind::Simple, m_viewButton,
                                 m_addButton, m_summary);

    // Drawn once by hand, since no signal has come yet. start() is last, so the changes it brings
    // find the view connected and its body already on a page.
    render();
    startEntrance();
    m_state->start();
}

QWidget* InvoicesSimpleView::currentBody() const
{
    return m_body->currentWidget();
}

CustomerGroupCard* InvoicesSimpleView::cardAt(int row) const
{
    // Null when the list has no widget for the row.
    return qobject_cast<CustomerGroupCard*>(m_list->widgetFor(row));
}

void InvoicesSimpleView::render()
{
    // The second argument must be read before the body is switched below: it tells whether the
    // list was the page on show until now.
    m_summary->setSumsVisible(m_state->showSummary(), m_body->currentWidget() == m_listView);
    // The list is emptied along with its groups, so no card of the previous choice remains behind
    // the loading figure.
    if (m_state->isLoading()) {
        m_customers.clear();
        m_list->setRowCount(0);
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    const RowList visible = m_state->visibleRows();
    for (const RowMap& row : visible)
        diag::log(QStringLiteral("📌 فحص العميل - ID: ") + row.text(QStringLiteral("customer_id")) +
                  QStringLiteral(", Name: ") + customerLineName(row));
    // Five rows of two customers make two cards, while the summary below is still taken over all
    // five rows.
    m_customers = groupRowsByCustomer(visible);
    if (visible.isEmpty()) {
        m_list->setRowCount(0);
        m_body->setCurrentWidget(m_emptyView);
        return;
    }
    const InstallmentsSummary sums = m_state->summary(visible);
    // Two texts, in the order of the two labels the constructor gave the bar: the remaining total,
    // then the number.
    m_summary->setValueTexts({formatAmount(sums.remaining), formatAmount(sums.count)});
    m_body->setCurrentWidget(m_listView);
    // Set after m_customers, because bindCard() reads the group at each row's position.
    m_list->setRowCount(int(m_customers.size()));
}

QWidget* InvoicesSimpleView::makeCard(QWidget* parent)
{
    auto* card = new CustomerGroupCard(parent);
    // The id is read at the click, not when the card is made, since binding can give the card
    // another customer.
    connect(card, &CustomerGroupCard::opened, this, [this, card] { openCustomer(card->customerId()); });
    return card;
}

void InvoicesSimpleView::bindCard(QWidget* widget, int row)
{
    // m_customers is replaced before the list learns its new count, so a row past the end is
    // possible in between. Such a card keeps what it showed.
    if (row < 0 || row >= m_customers.size())
        return;
    auto* card = static_cast<CustomerGroupCard*>(widget);
    const CustomerGroup& customer = m_customers.at(row);
    // The state line is worked out at each binding from all of the customer's rows and the current
    // day.
    card->setCustomer(customer.customerId, customer.name,
                      customerStateLine(customer.rows, m_context.clock.today()));
}

// Passes only the id, not the group's rows. Without a navigator nothing opens.
void InvoicesSimpleView::openCustomer(const QString& customerId)
{
    // The view does not wait for the page.
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        navigator->push(new CustomerInstallmentsScreen(m_context, customerId));
}

void InvoicesSimpleView::startEntrance()
{
    // The card comes down from above by its own height and the body up from half the view's
    // height, in the same time.
    ui::slideFadeIn(m_filterCard, -qMax(1, m_filterCard->sizeHint().height()), kEntranceMs);
    ui::slideFadeIn(m_body, qMax(1, height()) / 2.0, kEntranceMs);
}

} // namespace velto::installments
