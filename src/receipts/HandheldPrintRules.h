#pragma once

#include "core/Result.h"
#include "platform/BluetoothClient.h"

#include <QList>
#include <QString>

namespace velto::receipts {

// The printers a scan offers: the devices the scan reported, then those the client already holds
// connected, each device once (the first time its id appears, in that order).
QList<BluetoothDevice> printerCandidates(const QList<BluetoothDevice>& scanned,
                                         const QList<BluetoothDevice>& connected);

// A device as the printer list shows it: its name, or "(بدون اسم) - " and its id when it has none.
QString printerEntryText(const BluetoothDevice& device);

// The name a chosen printer is remembered by: its own, or its id when it has none.
QString rememberedPrinterName(const BluetoothDevice& device);

// What the merchant is told when the terminal's printer failed with `error`: the two failures the
// service names ("no printer found", "printer offline", in any letter case) have their own
// message, any other carries the error's Arabic description.
QString builtInPrintErrorMessage(const Error& error);

} // namespace velto::receipts
