#pragma once

#include "installments/UserGroups.h"

#include <QList>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace velto::ui {
class BusyIndicator;
class DropDown;
} // namespace velto::ui

namespace velto::installments {

// The group choice under the search row while the list is searched by group: a small spinner (or,
// where the screen asks for it, an empty space) until the merchant's groups are given, then a
// drop-down whose first item is "لا توجد مجموعة" (the contracts without a group), then one item
// per group.
class GroupFilterDropdown : public QWidget
{
    Q_OBJECT
public:
    explicit GroupFilterDropdown(QWidget* parent = nullptr);

    enum class WaitingLook
    {
        Spinner,
        Empty,
    };
    // What stands in the field's place until the groups arrive.
    void setWaitingLook(WaitingLook look);

    // The groups arrived: the field grows into place with them. The same list again changes nothing.
    void setGroups(const QList<GroupChoice>& groups);
    bool hasGroups() const { return m_groups.has_value(); }
    // The group in force: a group id, the value for no group, or nothing chosen yet.
    void setSelected(const std::optional<QString>& value);
    std::optional<QString> selected() const;

    ui::DropDown* field() const { return m_field; }
    ui::BusyIndicator* spinner() const { return m_spinner; }

Q_SIGNALS:
    // The merchant chose an item: a group id, or the value for no group.
    void groupChosen(const QString& value);

private:
    QStackedLayout* m_stack;
    ui::BusyIndicator* m_spinner;
    ui::DropDown* m_field;
    std::optional<QList<GroupChoice>> m_groups;
};

} // namespace velto::installments
