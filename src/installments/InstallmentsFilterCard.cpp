/*
 * Connects the filter card's widgets to the window state in both directions. Typing, column and
 * group choices go straight to the state; its changed signal brings render(), which writes the
 * state back into the widgets. The two buttons open sheets as coroutines whose results also go to
 * the state, so the card keeps no filter values of its own. The state is held by a QPointer and
 * tested before use, as it may be destroyed before the card.
 */
#include "installments/InstallmentsFilterCard.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/InstallmentsFilterSheet.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "ui/Page.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace velto::installments {

InstallmentsFilterCard::InstallmentsFilterCard(AppContext& context, InstallmentsWindowState* state,
                                               QWidget* parent)
    : SearchFilterCard(QStringLiteral("periodText"), QStringLiteral("installmentSearch"), parent),
      m_context(context), m_state(state)
{
    setObjectName(QStringLiteral("InstallmentsFilterCard"));
    // Read once here: a card never gains or loses its period button later, and m_periodButton
    // stays null outside the detailed view.
    if (state->kind() == InstallmentsViewKind::Detailed) {
        // The detailed view keeps the group field's place empty while its groups load.
        m_groups->setWaitingLook(GroupFilterDropdown::WaitingLook::Empty);
        m_periodButton = addIconButton(QStringLiteral("date_range"), QStringLiteral("بحث بالتاريخ"),
                                       QStringLiteral("periodButton"));
        connect(m_periodButton, &QToolButton::clicked, this, [this] { openInstallmentsPeriodSheet(); });
    }
    m_filterButton = addIconButton(QStringLiteral("filter_alt"), QStringLiteral("تصفية الأقساط"),
                                   QStringLiteral("filterButton"));

    connect(m_search, &QLineEdit::textChanged, state, &InstallmentsWindowState::setSearchText);
    connect(m_columns, &SearchColumnMenu::columnChosen, state, &InstallmentsWindowState::setSearchKey);
    connect(m_groups, &GroupFilterDropdown::groupChosen, state, &InstallmentsWindowState::chooseGroup);
    // The returned task is dropped on purpose; a QCoro task starts at once and runs on without its
    // handle.
    connect(m_filterButton, &QToolButton::clicked, this, [this] { openInstallmentsFilterSheet(); });
    connect(state, &InstallmentsWindowState::changed, this, &InstallmentsFilterCard::render);
    // The changed signal reports later changes only, so the first display has to be made by hand.
    render();
}

void InstallmentsFilterCard::render()
{
    if (!m_state)
        return;
    const InstallmentsWindowState& state = *m_state;
    showRange(state.rangeFrom(), state.rangeTo());
    const bool byGroup = state.searchKey() == kSearchByGroup;
    // While the merchant types, the field already equals the state and is left alone; setText
    // would move the cursor to the end.
    if (m_search->text() != state.searchText()) {
        // Without this, setText would emit textChanged and send the state its own text back as a
        // new search.
        const QSignalBlocker quiet(m_search);
        m_search->setText(state.searchText());
    }
    if (showSearchKey(state.searchKeyLabel(), byGroup))
        m_state->loadGroupChoices();
    // state is a reference, so these reads see anything loadGroupChoices has already changed.
    if (byGroup)
        showGroups(state.groupChoices(), state.selectedGroupId());
}

QCoro::Task<> InstallmentsFilterCard::openInstallmentsFilterSheet()
{
    if (!m_state)
        co_return;
    auto* sheet = new InstallmentsFilterSheet(m_state->filterCodes(), m_state->filterSheetCounts(),
                                              m_state->selectedFilter());
    // With the state as receiver, the connection ends if the state is destroyed while the sheet is
    // open.
    connect(sheet, &InstallmentsFilterSheet::codeChosen, m_state.data(),
            &InstallmentsWindowState::chooseFilter);
    const ui::SheetOptions options = InstallmentsFilterSheet::sheetOptions();
    // Nothing of the card is touched after this wait, so no PageGuard is needed here, unlike in
    // the period sheet.
    co_await ui::showBottomSheet(this, sheet, options);
}

QCoro::Task<> InstallmentsFilterCard::openInstallmentsPeriodSheet()
{
    if (!m_state)
        co_return;
    // Taken before the wait, during which the card or the state may be destroyed.
    const ui::PageGuard guard(this);
    const DayRange draft = m_state->periodDraft();
    const std::optional<SearchPeriodSheet::Period> period =
        co_await SearchPeriodSheet::ask(this, draft.from, draft.to, m_context.clock.today());
    // The guard is asked first because m_state is a member of the card and must not be read once
    // the card is gone. An empty period leaves the state as it was.
    if (guard.gone() || !m_state || !period)
        co_return;
    m_state->confirmPeriod(period->from, period->to);
}

} // namespace velto::installments
