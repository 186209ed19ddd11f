#pragma once

#include "core/RowMap.h"
#include "home/lists/ListSheetChrome.h"

#include <QDate>

namespace velto::views {
class SelectionCheckbox;
}

namespace velto::home {

// One contract opened today: the selection box, the customer and the day pill, the item, the start
// date and, when it has one, the remaining amount. A tap on the card toggles it; the box ticks or
// unticks it.
class TodaysInvoicesCard : public SelectableCard
{
    Q_OBJECT
public:
    TodaysInvoicesCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    void showSelected(bool selected);

signals:
    void boxToggled(bool selected);

private:
    QString m_id;
    views::SelectionCheckbox* m_box;
};

// The line "نوع الصنف:" with the item, wrapping onto further lines when long.
QWidget* itemLine(const QString& item, QWidget* parent);

} // namespace velto::home
