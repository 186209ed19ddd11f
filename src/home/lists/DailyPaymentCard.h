#pragma once

#include "core/RowMap.h"
#include "home/lists/ListSheetChrome.h"

#include <QDate>

namespace velto::views {
class SelectionCheckbox;
}

namespace velto::home {

// One payment of the day: the selection box, the customer and the day pill (against the real
// today), the item of its installment and the amount paid. A tap on the card toggles it; the box
// ticks or unticks it.
class DailyPaymentCard : public SelectableCard
{
    Q_OBJECT
public:
    DailyPaymentCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    void showSelected(bool selected);

signals:
    void boxToggled(bool selected);

private:
    QString m_id;
    views::SelectionCheckbox* m_box;
};

} // namespace velto::home
