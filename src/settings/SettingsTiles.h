#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace velto::settings {

// The windows the settings tab opens from its tiles.
enum class SettingsTile
{
    Delegates,
    Groups,
    PrintSettings,
    DataExport,
    DueReminderMessage,
    PaymentMessage,
    DeletedInstallments,
    DeletedPayments
};

// One tile: its texts, its Material icon and the accent colour it hands to the window it opens.
struct SettingsTileEntry
{
    SettingsTile tile;
    QString title;
    QString subtitle;
    QString icon;
    QColor accent;
};

// The eight tiles in the tab's order.
const QList<SettingsTileEntry>& settingsTiles();

} // namespace velto::settings
