/*
 * Sets up the date picker for the given host, waits for the choice and turns it into text.
 */
#include "installments/receive/ReceiveDatePicking.h"

#include "ui/DatePicker.h"
#include "ui/Theme.h"

namespace velto::installments {

QCoro::Task<std::optional<QString>> pickReceiveDate(const QWidget* anchor, ReceiveHost host, QDate initial)
{
    ui::DatePickerOptions options;
    options.initial = initial;
    options.first = QDate(2000, 1, 1);
    // Each host other than the installments window gets the Arabic picker and the earlier last
    // day.
    const bool window = host == ReceiveHost::InstallmentsWindow;
    options.last = window ? QDate(2100, 12, 31) : QDate(2100, 1, 1);
    options.locale = window ? QLocale(QLocale::English) : QLocale(QLocale::Arabic);
    options.accent = ui::Theme::primary;
    const std::optional<QDate> picked = co_await ui::showDatePicker(anchor, options);
    if (!picked)
        co_return std::nullopt;
    // A QDate format string ignores the picker's locale, so the Arabic picker gives Latin digits
    // too.
    co_return picked->toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace velto::installments
