#include "accounts/PaymentsFilterBar.h"

#include "accounts/PaymentsFilterSheet.h"
#include "accounts/PaymentsLogState.h"
#include "common/AppContext.h"
#include "core/Clock.h"
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::accounts {

using installments::GroupFilterDropdown;
using installments::SearchColumnMenu;

namespace {

QToolButton* iconButton(const QString& icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(ui::icon(icon, ui::Theme::primary, 26));
    button->setIconSize(QSize(26, 26));
    button->setFixedSize(44, 44);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    ui::makeBare(button);
    return button;
}

} // namespace

PaymentsFilterBar::PaymentsFilterBar(AppContext& context, PaymentsLogState* state, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state)
{
    setObjectName(QStringLiteral("PaymentsFilterBar"));
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 16, ui::Theme::divider);
    ui::dropShadow(this, 12, 30, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    m_range = ui::textLabel(QString(), 14, QFont::Bold, this);
    m_range->setObjectName(QStringLiteral("rangeText"));
    ui::setTextColour(m_range, ui::Theme::primary);
    m_range->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_range);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    m_field = new ui::LabelledField(QString(), QStringLiteral("search"), this);
    m_field->caption()->hide();
    m_field->errorLabel()->hide();
    m_search = m_field->edit();
    m_search->setObjectName(QStringLiteral("paymentSearch"));
    row->addWidget(m_field, 1);
    m_columns = new SearchColumnMenu(SearchColumnMenu::searchKeyColumns(), this);
    row->addWidget(m_columns);
    m_rangeButton = iconButton(QStringLiteral("date_range"), QStringLiteral("بحث بالتاريخ"),
                               QStringLiteral("rangeButton"), this);
    row->addWidget(m_rangeButton);
    m_filterButton = iconButton(QStringLiteral("filter_alt"), QStringLiteral("التصفية"),
                                QStringLiteral("filterButton"), this);
    row->addWidget(m_filterButton);
    layout->addLayout(row);

    m_groups = new GroupFilterDropdown(this);
    layout->addWidget(m_groups);

    connect(m_search, &QLineEdit::textChanged, state, &PaymentsLogState::setSearchText);
    connect(m_columns, &SearchColumnMenu::columnChosen, state, &PaymentsLogState::setSearchKey);
    connect(m_groups, &GroupFilterDropdown::groupChosen, state, &PaymentsLogState::chooseGroup);
    connect(m_rangeButton, &QToolButton::clicked, this, [this] { openPaymentsDateRangeSheet(); });
    connect(m_filterButton, &QToolButton::clicked, this, [this] { openPaymentsFilterSheet(); });
    connect(state, &PaymentsLogState::changed, this, &PaymentsFilterBar::render);
    render();
}

void PaymentsFilterBar::render()
{
    if (!m_state)
        return;
    const PaymentsLogState& state = *m_state;
    const bool bothDays = state.rangeFrom() && state.rangeTo();
    m_range->setVisible(bothDays);
    if (bothDays) {
        const QString format = QStringLiteral("yyyy/MM/dd");
        m_range->setText(QStringLiteral("من ") + ui::leftToRightIsolate(state.rangeFrom()->toString(format)) +
                         QStringLiteral(" إلى ") + ui::leftToRightIsolate(state.rangeTo()->toString(format)));
    }
    const bool byGroup = state.searchKey() == installments::kSearchByGroup;
    m_search->setPlaceholderText(QStringLiteral("بحث ب") + state.searchKeyLabel());
    // Under the group column the field keeps its text but takes none.
    m_search->setReadOnly(byGroup);
    m_field->setMuted(byGroup);
    m_groups->setVisible(byGroup);
    if (!byGroup) {
        m_groupsRequested = false;
        return;
    }
    if (!m_groupsRequested) {
        m_groupsRequested = true;
        m_state->loadGroupChoices();
    }
    if (state.groupChoices())
        m_groups->setGroups(*state.groupChoices());
    m_groups->setSelected(state.selectedGroupId());
}

QCoro::Task<> PaymentsFilterBar::openPaymentsFilterSheet()
{
    if (!m_state)
        co_return;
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
    const QDate from = m_state->rangeDraftFrom();
    const QDate to = m_state->rangeDraftTo();
    const std::optional<installments::SearchPeriodSheet::Period> range =
        co_await installments::SearchPeriodSheet::ask(this, from, to, m_context.clock.today());
    if (guard.gone() || !m_state || !range)
        co_return;
    m_state->confirmRange(range->from, range->to);
}

} // namespace velto::accounts
