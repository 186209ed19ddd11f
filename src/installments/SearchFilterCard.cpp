/*
 * Builds the shared filter card and gives derived cards the calls that update it. Range, search
 * key and groups are each shown by a separate call, and the card keeps no filter values beyond
 * what its widgets display. Its one piece of logic of its own is m_groupsRequested, which makes
 * showSearchKey() ask for the groups once per stay on the group column.
 */
#include "installments/SearchFilterCard.h"

#include "installments/GroupFilterDropdown.h"
#include "installments/SearchColumnMenu.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::installments {

SearchFilterCard::SearchFilterCard(const QString& rangeName, const QString& searchName, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 16, ui::Theme::divider);
    ui::dropShadow(this, 12, 30, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    m_range = ui::textLabel(QString(), 14, QFont::Bold, this);
    m_range->setObjectName(rangeName);
    ui::setTextColour(m_range, ui::Theme::primary);
    m_range->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_range);

    m_row = new QHBoxLayout;
    m_row->setSpacing(4);
    m_field = new ui::LabelledField(QString(), QStringLiteral("search"), this);
    m_field->caption()->hide();
    m_field->errorLabel()->hide();
    // The field's own edit, not a second one, so derived cards reach the typed text through
    // m_search.
    m_search = m_field->edit();
    m_search->setObjectName(searchName);
    m_row->addWidget(m_field, 1);
    m_columns = new SearchColumnMenu(SearchColumnMenu::searchKeyColumns(), this);
    m_row->addWidget(m_columns);
    layout->addLayout(m_row);

    m_groups = new GroupFilterDropdown(this);
    layout->addWidget(m_groups);
}

QToolButton* SearchFilterCard::addIconButton(const QString& icon, const QString& tooltip, const QString& name)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(ui::icon(icon, ui::Theme::primary, 26));
    button->setIconSize(QSize(26, 26));
    button->setFixedSize(44, 44);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    ui::makeBare(button);
    // Buttons stand after the column menu in the order they are added.
    m_row->addWidget(button);
    return button;
}

void SearchFilterCard::showRange(const std::optional<QDate>& from, const std::optional<QDate>& to)
{
    const bool bothDays = from && to;
    m_range->setVisible(bothDays);
    // Leaves before the optionals are read, as either may be empty. A single day hides the line.
    if (!bothDays)
        return;
    const QString format = QStringLiteral("yyyy/MM/dd");
    m_range->setText(QStringLiteral("من ") + ui::leftToRightIsolate(from->toString(format)) +
                     QStringLiteral(" إلى ") + ui::leftToRightIsolate(to->toString(format)));
}

bool SearchFilterCard::showSearchKey(const QString& keyLabel, bool byGroup)
{
    m_search->setPlaceholderText(QStringLiteral("بحث ب") + keyLabel);
    // Read-only rather than cleared, so the typed text is still there when another column is
    // chosen.
    m_search->setReadOnly(byGroup);
    m_field->setMuted(byGroup);
    m_groups->setVisible(byGroup);
    if (!byGroup) {
        m_groupsRequested = false;
        return false;
    }
    // Calls with group, group, other, group return true, false, false, true: leaving the group
    // column resets the flag.
    if (m_groupsRequested)
        return false;
    m_groupsRequested = true;
    return true;
}

void SearchFilterCard::showGroups(const std::optional<QList<GroupChoice>>& groups,
                                  const std::optional<QString>& selected)
{
    // Absent groups leave the dropdown's choices alone, while an empty list replaces them. The
    // selection follows, so it applies to the new choices.
    if (groups)
        m_groups->setGroups(*groups);
    m_groups->setSelected(selected);
}

} // namespace velto::installments
