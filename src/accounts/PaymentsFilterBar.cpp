/*
 * Links the filter controls above the payments to the log's state. Typing, a column or a group
 * goes straight into PaymentsLogState, while the two buttons open a sheet first and pass on its
 * answer. What the bar shows comes back through changed() and render(). The state is held weakly
 * and tested again after each sheet, since both the bar and the state may go while one is open.
 */
#include "accounts/PaymentsFilterBar.h"

#include "accounts/PaymentsFilterSheet.h"
#include "accounts/PaymentsLogState.h"
#include "common/AppContext.h"
#include "core/Clock.h"
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QLineEdit>
#include <QToolButton>

namespace velto::accounts {

using installments::GroupFilterDropdown;
using installments::SearchColumnMenu;

PaymentsFilterBar::PaymentsFilterBar(AppContext& context, PaymentsLogState* state, QWidget* parent)
    : SearchFilterCard(QStringLiteral("rangeText"), QStringLiteral("paymentSearch"), parent),
      m_context(context), m_state(state)
{
    setObjectName(QStringLiteral("PaymentsFilterBar"));
    m_rangeButton = addIconButton(QStringLiteral("date_range"), QStringLiteral("بحث بالتاريخ"),
                                  QStringLiteral("rangeButton"));
    m_filterButton = addIconButton(QStringLiteral("filter_alt"), QStringLiteral("التصفية"),
                                   QStringLiteral("filterButton"));

    connect(m_search, &QLineEdit::textChanged, state, &PaymentsLogState::setSearchText);
    connect(m_columns, &SearchColumnMenu::columnChosen, state, &PaymentsLogState::setSearchKey);
    connect(m_groups, &GroupFilterDropdown::groupChosen, state, &PaymentsLogState::chooseGroup);
    // The returned task is dropped: the coroutine starts at the click and carries on by itself
    // when the sheet is answered.
    connect(m_rangeButton, &QToolButton::clicked, this, [this] { openPaymentsDateRangeSheet(); });
    connect(m_filterButton, &QToolButton::clicked, this, [this] { openPaymentsFilterSheet(); });
    connect(state, &PaymentsLogState::changed, this, &PaymentsFilterBar::render);
    // Shows the state as it already stands; later draws wait for changed().
    render();
}

void PaymentsFilterBar::render()
{
    if (!m_state)
        return;
    const PaymentsLogState& state = *m_state;
    showRange(state.rangeFrom(), state.rangeTo());
    const bool byGroup = state.searchKey() == installments::kSearchByGroup;
    // render() runs on every change of the state, so the group choices are asked for only when
    // showSearchKey() answers true, not each time.
    if (showSearchKey(state.searchKeyLabel(), byGroup))
        m_state->loadGroupChoices();
    if (byGroup)
        showGroups(state.groupChoices(), state.selectedGroupId());
}

QCoro::Task<> PaymentsFilterBar::openPaymentsFilterSheet()
{
    if (!m_state)
        co_return;
    // The counts are taken once, at opening; rows that arrive while the sheet is up do not alter
    // them.
    auto* sheet = new PaymentsFilterSheet(m_state->periodSheetCounts(), m_state->paymentPeriod());
    const ui::SheetOptions options = PaymentsFilterSheet::sheetOptions();
    const ui::PageGuard guard(this);
    const QVariant chosen = co_await ui::showBottomSheet(this, sheet, options);
    // The sheet has closed before the log loads for the chosen period.
    if (guard.gone() || !m_state || !chosen.isValid())
        co_return;
    m_state->choosePeriod(chosen.toInt());
}

QCoro::Task<> PaymentsFilterBar::openPaymentsDateRangeSheet()
{
    if (!m_state)
        co_return;
    const ui::PageGuard guard(this);
    // The sheet starts from the state's draft, and only an answered range is confirmed; without
    // one the state is left as it was.
    const DayRange draft = m_state->rangeDraft();
    const std::optional<installments::SearchPeriodSheet::Period> range =
        co_await installments::SearchPeriodSheet::ask(this, draft.from, draft.to, m_context.clock.today());
    if (guard.gone() || !m_state || !range)
        co_return;
    m_state->confirmRange(range->from, range->to);
}

} // namespace velto::accounts
