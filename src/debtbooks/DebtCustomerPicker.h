#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The customers a page can name, loaded once per screen that offers the choice, with the search
// typed into the picker; the search is kept between openings of the picker on that screen.
class DebtCustomerPicker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const RowList& customers() const { return m_all; }
    const RowList& shownCustomers() const { return m_shown; }
    const QString& search() const { return m_search; }
    bool isLoaded() const { return !m_all.isEmpty(); }

    // The merchant's customers (newest first, page by page) while none are loaded yet; a failure
    // is logged and leaves the list empty, so the next pick tries again.
    QCoro::Task<void> load(AppContext& context, QString userId);
    void setSearch(const QString& typed);

Q_SIGNALS:
    void changed();

private:
    RowList m_all;
    RowList m_shown;
    QString m_search;
};

// The customer picker's search: names containing the typed text (letter case ignored, the text
// as typed, spaces included), in the list's order.
RowList filterPickerCustomers(const RowList& customers, const QString& typed);

} // namespace velto::debtbooks
