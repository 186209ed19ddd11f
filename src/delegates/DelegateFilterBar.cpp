/*
 * Connects the delegate's filter controls to the installments state in both directions. Typing and
 * choosing go to the state through signals, and the state's change signal brings everything back
 * through render, which redraws the bar from the state alone. The two buttons open sheets: the
 * filter sheet reports straight to the state, while the range sheet returns a period that is
 * checked and then confirmed. The state is held by a guarded pointer because the bar can outlive
 * it.
 */
#include "delegates/DelegateFilterBar.h"

#include "delegates/DelegateInstallmentsState.h"
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/InstallmentsFilterSheet.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace velto::delegates {

namespace {

constexpr int kConfirmFadeInMs = 1200;

// A day the sheet gave back: the moment the sheet started from when the day is unchanged, else
// the picked day's midnight.
QDateTime chosenMoment(const QDate& picked, const QDateTime& draft)
{
    // A draft of 10 May 14:30 with 10 May picked stays 14:30, so confirming an untouched day
    // doesn't shift the range. Picking 11 May gives 11 May 00:00.
    return picked == draft.date() ? draft : picked.startOfDay();
}

} // namespace

DelegateFilterBar::DelegateFilterBar(DelegateInstallmentsState* state, QWidget* parent)
    : SearchFilterCard(QStringLiteral("rangeText"), QStringLiteral("delegateSearch"), parent), m_state(state)
{
    setObjectName(QStringLiteral("DelegateFilterBar"));
    m_rangeButton = addIconButton(QStringLiteral("date_range"), QStringLiteral("بحث بالتاريخ"),
                                  QStringLiteral("rangeButton"));
    m_filterButton = addIconButton(QStringLiteral("filter_alt"), QStringLiteral("تصفية الأقساط"),
                                   QStringLiteral("filterButton"));
    connect(m_search, &QLineEdit::textChanged, state, &DelegateInstallmentsState::setSearchText);
    connect(m_columns, &installments::SearchColumnMenu::columnChosen, state,
            &DelegateInstallmentsState::setSearchColumn);
    connect(m_groups, &installments::GroupFilterDropdown::groupChosen, state,
            &DelegateInstallmentsState::chooseGroup);
    connect(m_rangeButton, &QToolButton::clicked, this, [this] { openRangeSheet(); });
    connect(m_filterButton, &QToolButton::clicked, this, [this] { openFilterSheet(); });
    connect(state, &DelegateInstallmentsState::changed, this, &DelegateFilterBar::render);
    // The first render fills the bar with what the state already holds, without waiting for a
    // change.
    render();
}

void DelegateFilterBar::render()
{
    if (!m_state)
        return;
    const DelegateInstallmentsState& state = *m_state;
    const std::optional<QDateTime>& from = state.rangeFrom();
    const std::optional<QDateTime>& to = state.rangeTo();
    showRange(from ? std::optional<QDate>(from->date()) : std::nullopt,
              to ? std::optional<QDate>(to->date()) : std::nullopt);
    const bool byGroup = state.search().key == installments::kSearchByGroup;
    // The field is left alone while searching by group. Equal text is not set again either,
    // because setText would move the cursor to the end while the user is typing.
    if (m_search->text() != state.search().text && !byGroup) {
        // Without the blocker, setting the text would emit textChanged and send the state's own
        // text back to it as a new search.
        const QSignalBlocker quiet(m_search);
        m_search->setText(state.search().text);
    }
    // The groups are requested only when showSearchKey asks for it, not at every render by group.
    if (showSearchKey(state.searchColumnLabel(), byGroup))
        m_state->loadGroupChoices();
    if (byGroup)
        showGroups(state.groupChoices(), state.search().groupId);
}

// The choice arrives through the signal, not through the closing value, so the awaited result is
// ignored. Nothing follows the wait, so no guard is needed.
QCoro::Task<> DelegateFilterBar::openFilterSheet()
{
    if (!m_state)
        co_return;
    auto* sheet = new installments::InstallmentsFilterSheet(
        m_state->filterCodes(), m_state->filterSheetCounts(), m_state->selectedFilter());
    connect(sheet, &installments::InstallmentsFilterSheet::codeChosen, m_state.data(),
            &DelegateInstallmentsState::chooseFilter);
    const ui::SheetOptions options = installments::InstallmentsFilterSheet::sheetOptions();
    co_await ui::showBottomSheet(this, sheet, options);
}

QCoro::Task<> DelegateFilterBar::openRangeSheet()
{
    if (!m_state)
        co_return;
    const ui::PageGuard guard(this);
    // The drafts are copied before the wait. The picked days must be compared with the moments the
    // sheet started from, even if the state changes while it is open.
    const QDateTime from = m_state->rangeDraftFrom();
    const QDateTime to = m_state->rangeDraftTo();
    const QDate today = m_state->today();
    // The delegate's sheet marks its days as editable and lets its confirm button fade in.
    installments::SearchPeriodSheet::Look look;
    look.editMarks = true;
    look.confirmFadeInMs = kConfirmFadeInMs;
    const std::optional<installments::SearchPeriodSheet::Period> period =
        co_await installments::SearchPeriodSheet::ask(this, from.date(), to.date(), today, look);
    // A dismissed sheet gives no period and leaves the range as it was. The bar or the state may
    // also have gone during the wait.
    if (guard.gone() || !m_state || !period)
        co_return;
    m_state->confirmRange(chosenMoment(period->from, from), chosenMoment(period->to, to));
}

} // namespace velto::delegates
