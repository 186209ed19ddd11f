#pragma once

#include <QList>
#include <QString>

namespace velto::app {

// What the shell's content area shows.
enum class ShellScreen
{
    Home,
    InvoicesDetailed,
    InvoicesSimple,
    PaymentsLog,
    Customers,
    Settings
};

struct ShellTab
{
    QString label;
    char32_t icon; // Material Icons code point
    bool mirrorInRtl = false;
};

// The five tabs in display order.
const QList<ShellTab>& shellTabs();

} // namespace velto::app
