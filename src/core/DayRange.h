#pragma once

#include <QDate>

#include <optional>

namespace velto {

// A period of whole days, both ends included.
struct DayRange
{
    QDate from;
    QDate to;
    friend bool operator==(const DayRange&, const DayRange&) = default;
};

// The period a list is narrowed to once the merchant confirmed one, and the days its period
// sheet starts from.
class ConfirmedPeriod
{
public:
    const std::optional<QDate>& from() const { return m_from; }
    const std::optional<QDate>& to() const { return m_to; }
    bool isSet() const { return m_from && m_to; }
    void set(const DayRange& days)
    {
        m_from = days.from;
        m_to = days.to;
    }

    // The confirmed days, else today and today + 30.
    DayRange draft(const QDate& today) const
    {
        return {m_from.value_or(today), m_to.value_or(today.addDays(30))};
    }

private:
    std::optional<QDate> m_from;
    std::optional<QDate> m_to;
};

} // namespace velto
