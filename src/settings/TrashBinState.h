#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimeZone>

namespace velto {
struct AppContext;
}

namespace velto::settings {

// The two read-only bins: payments taken out of the log, and whole contracts deleted with their
// payments.
enum class TrashBin
{
    Payments,
    Installments
};

// A bin's date: "yyyy-MM-dd" of an ISO date or moment; "---" when missing or unreadable. A moment
// that carries its zone is shown on the calendar of `zone` (the device's own), so a deletion made
// at 01:30 in Baghdad belongs to that Baghdad day; one without a zone by its own date.
QString trashDateText(const QVariant& value, const QTimeZone& zone = QTimeZone::systemTimeZone());
// A bin's amount: "#,##0.00" with Latin digits; a value that does not read as a number is 0.
QString trashAmountText(const QVariant& value);
// A bin's text column, or "---" when it has none.
QString trashText(const RowMap& row, const QString& column);

// The rows of one bin, newest deletion first, every one of them however many there are.
class TrashBinState : public QObject
{
    Q_OBJECT
public:
    TrashBinState(AppContext& context, TrashBin bin, QObject* parent = nullptr);

    TrashBin bin() const { return m_bin; }
    QString title() const;
    // Reads the merchant's rows. False when the bin does not open: a failed read (nothing said),
    // or, for the payments, no signed-in merchant (said).
    QCoro::Task<bool> load();
    const RowList& rows() const { return m_rows; }

Q_SIGNALS:
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    TrashBin m_bin;
    RowList m_rows;
};

} // namespace velto::settings
