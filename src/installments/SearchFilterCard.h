#pragma once

#include "installments/UserGroups.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace velto::ui {
class LabelledField;
}

namespace velto::installments {

class GroupFilterDropdown;
class SearchColumnMenu;

// The card of filters over a searched list: the confirmed date range centred on top, the search
// field with its column menu and the card's icon buttons, and the group choice while the list is
// searched by group. A card over a list derives from it, names its parts and adds its buttons.
class SearchFilterCard : public QWidget
{
    Q_OBJECT
public:
    SearchFilterCard(const QString& rangeName, const QString& searchName, QWidget* parent = nullptr);

protected:
    // An icon button at the end of the search row.
    QToolButton* addIconButton(const QString& icon, const QString& tooltip, const QString& name);
    // The range line shows only when both days are confirmed.
    void showRange(const std::optional<QDate>& from, const std::optional<QDate>& to);
    // The field names the searched column; under the group column it keeps its text but takes none
    // and the group choice shows. True the first time the group column shows after another one,
    // when the caller asks for the groups.
    bool showSearchKey(const QString& keyLabel, bool byGroup);
    void showGroups(const std::optional<QList<GroupChoice>>& groups, const std::optional<QString>& selected);

    QLabel* m_range;
    ui::LabelledField* m_field;
    QLineEdit* m_search;
    SearchColumnMenu* m_columns;
    GroupFilterDropdown* m_groups;

private:
    QHBoxLayout* m_row;
    bool m_groupsRequested = false;
};

} // namespace velto::installments
