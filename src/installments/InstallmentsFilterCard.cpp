#include "installments/InstallmentsFilterCard.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/InstallmentsFilterSheet.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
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

namespace velto::installments {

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

InstallmentsFilterCard::InstallmentsFilterCard(AppContext& context, InstallmentsWindowState* state,
                                               QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state)
{
    setObjectName(QStringLiteral("InstallmentsFilterCard"));
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 16, ui::Theme::divider);
    ui::dropShadow(this, 12, 30, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    m_period = ui::textLabel(QString(), 14, QFont::Bold, this);
    m_period->setObjectName(QStringLiteral("periodText"));
    ui::setTextColour(m_period, ui::Theme::primary);
    m_period->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_period);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    m_field = new ui::LabelledField(QString(), QStringLiteral("search"), this);
    m_field->caption()->hide();
    m_field->errorLabel()->hide();
    m_search = m_field->edit();
    m_search->setObjectName(QStringLiteral("installmentSearch"));
    row->addWidget(m_field, 1);
    m_columns = new SearchColumnMenu(SearchColumnMenu::searchKeyColumns(), this);
    row->addWidget(m_columns);
    if (state->kind() == InstallmentsViewKind::Detailed) {
        m_periodButton = iconButton(QStringLiteral("date_range"), QStringLiteral("بحث بالتاريخ"),
                                    QStringLiteral("periodButton"), this);
        row->addWidget(m_periodButton);
        connect(m_periodButton, &QToolButton::clicked, this, [this] { openInstallmentsPeriodSheet(); });
    }
    m_filterButton = iconButton(QStringLiteral("filter_alt"), QStringLiteral("تصفية الأقساط"),
                                QStringLiteral("filterButton"), this);
    row->addWidget(m_filterButton);
    layout->addLayout(row);

    m_groups = new GroupFilterDropdown(this);
    layout->addWidget(m_groups);

    connect(m_search, &QLineEdit::textChanged, state, &InstallmentsWindowState::setSearchText);
    connect(m_columns, &SearchColumnMenu::columnChosen, state, &InstallmentsWindowState::setSearchKey);
    connect(m_groups, &GroupFilterDropdown::groupChosen, state, &InstallmentsWindowState::chooseGroup);
    connect(m_filterButton, &QToolButton::clicked, this, [this] { openInstallmentsFilterSheet(); });
    connect(state, &InstallmentsWindowState::changed, this, &InstallmentsFilterCard::render);
    render();
}

void InstallmentsFilterCard::render()
{
    if (!m_state)
        return;
    const InstallmentsWindowState& state = *m_state;
    const bool bothDays = state.rangeFrom() && state.rangeTo();
    m_period->setVisible(bothDays);
    if (bothDays) {
        const QString format = QStringLiteral("yyyy/MM/dd");
        m_period->setText(
            QStringLiteral("من ") + ui::leftToRightIsolate(state.rangeFrom()->toString(format)) +
            QStringLiteral(" إلى ") + ui::leftToRightIsolate(state.rangeTo()->toString(format)));
    }

    const bool byGroup = state.searchKey() == kSearchByGroup;
    m_search->setPlaceholderText(QStringLiteral("بحث ب") + state.searchKeyLabel());
    if (m_search->text() != state.searchText()) {
        const QSignalBlocker quiet(m_search);
        m_search->setText(state.searchText());
    }
    // Under the group column the text plays no part: the field only shows what it will search by.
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

QCoro::Task<> InstallmentsFilterCard::openInstallmentsFilterSheet()
{
    if (!m_state)
        co_return;
    auto* sheet = new InstallmentsFilterSheet(m_state->filterCodes(), m_state->filterSheetCounts(),
                                              m_state->selectedFilter());
    connect(sheet, &InstallmentsFilterSheet::codeChosen, m_state.data(),
            &InstallmentsWindowState::chooseFilter);
    const ui::SheetOptions options = InstallmentsFilterSheet::sheetOptions();
    co_await ui::showBottomSheet(this, sheet, options);
}

QCoro::Task<> InstallmentsFilterCard::openInstallmentsPeriodSheet()
{
    if (!m_state)
        co_return;
    const ui::PageGuard guard(this);
    const QDate from = m_state->periodDraftFrom();
    const QDate to = m_state->periodDraftTo();
    const std::optional<SearchPeriodSheet::Period> period =
        co_await SearchPeriodSheet::ask(this, from, to, m_context.clock.today());
    if (guard.gone() || !m_state || !period)
        co_return;
    m_state->confirmPeriod(period->from, period->to);
}

} // namespace velto::installments
