/*
 * Switches between a waiting page and a drop-down of groups, stacked in one place. The first
 * setGroups() brings the drop-down forward; later calls refill it and keep the selection where
 * they can. Only a choice by the user leaves as groupChosen(): changes made by code are kept
 * quiet.
 */
#include "installments/GroupFilterDropdown.h"

#include "installments/InstallmentFilters.h"
#include "ui/Animations.h"
#include "ui/BusyIndicator.h"
#include "ui/DropDown.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedLayout>

namespace velto::installments {

GroupFilterDropdown::GroupFilterDropdown(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupFilterDropdown"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto* waiting = new QWidget(this);
    auto* line = new QHBoxLayout(waiting);
    line->setContentsMargins(0, 6, 0, 6);
    m_spinner = new ui::BusyIndicator(waiting, 24, ui::Theme::primary);
    m_spinner->setStrokeWidth(3);
    line->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);

    m_field = new ui::DropDown(QStringLiteral("groups"), this);
    m_field->setObjectName(QStringLiteral("groupFilterField"));
    m_field->setPlaceholderText(QStringLiteral("اختر المجموعة"));
    m_field->setAccessibleName(QStringLiteral("اختر المجموعة"));
    m_stack->addWidget(m_field);

    // activated() comes from the user's choice alone, even when the same item is chosen again.
    connect(m_field, &QComboBox::activated, this, [this](int index) {
        const QString value = m_field->itemData(index).toString();
        if (!value.isEmpty())
            Q_EMIT groupChosen(value);
    });
}

void GroupFilterDropdown::setGroups(const QList<GroupChoice>& groups)
{
    // Before the first call m_groups is empty as an optional, which differs from an empty list, so
    // a merchant without groups still gets the field.
    if (m_groups == groups)
        return;
    // Read before clear() drops the items and the current index with them.
    const std::optional<QString> keep = selected();
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
        m_field->addItem(QStringLiteral("لا توجد مجموعة"), kNoGroup);
        for (const GroupChoice& group : groups)
            m_field->addItem(group.name, group.id);
    }
    const bool first = !m_groups;
    m_groups = groups;
    // Adding to an empty combo box selects its first item; this puts back the former choice, or
    // none.
    setSelected(keep);
    m_stack->setCurrentWidget(m_field);
    if (first)
        ui::fadeAndGrowIn(m_field, 500, 0.9, QEasingCurve::OutCubic, QEasingCurve::OutCubic);
}

void GroupFilterDropdown::setWaitingLook(WaitingLook look)
{
    m_spinner->setVisible(look == WaitingLook::Spinner);
}

void GroupFilterDropdown::setSelected(const std::optional<QString>& value)
{
    const QSignalBlocker quiet(m_field);
    // findData() gives -1 for a value without an item, so a group that has gone shows the
    // placeholder.
    m_field->setCurrentIndex(value ? m_field->findData(*value) : -1);
}

std::optional<QString> GroupFilterDropdown::selected() const
{
    if (m_field->currentIndex() < 0)
        return std::nullopt;
    return m_field->currentData().toString();
}

} // namespace velto::installments
