/*
 * Works out which Bluetooth devices a handheld offers as printers, how each one is named, and
 * which text the merchant reads when the built-in printer fails.
 */
#include "receipts/HandheldPrintRules.h"

#include "common/ErrorText.h"

#include <QSet>

namespace velto::receipts {

QList<BluetoothDevice> printerCandidates(const QList<BluetoothDevice>& scanned,
                                         const QList<BluetoothDevice>& connected)
{
    QList<BluetoothDevice> out;
    QSet<QString> seen;
    // Scanned A, B and connected B, C give A, B, C, with B as the scan reported it.
    for (const QList<BluetoothDevice>* list : {&scanned, &connected}) {
        for (const BluetoothDevice& device : *list) {
            if (seen.contains(device.id))
                continue;
            seen.insert(device.id);
            out.append(device);
        }
    }
    return out;
}

QString printerEntryText(const BluetoothDevice& device)
{
    return device.name.isEmpty() ? QStringLiteral("(بدون اسم) - ") + device.id : device.name;
}

QString rememberedPrinterName(const BluetoothDevice& device)
{
    return device.name.isEmpty() ? device.id : device.name;
}

QString builtInPrintErrorMessage(const Error& error)
{
    // The search runs on a lower-cased copy, so the phrases tested below must be lower case
    // themselves. A message holding both gets the first text.
    const QString lower = error.message.toLower();
    if (lower.contains(QLatin1String("no printer found")))
        return QStringLiteral("لم يتم العثور على الطابعة.\nتأكد من تفعيل خدمة الطابعة.");
    if (lower.contains(QLatin1String("printer offline")))
        return QStringLiteral("الطابعة غير متصلة.\nتحقق من حالة الطابعة.");
    return QStringLiteral("حدث خطأ في الطباعة: ") + errorDescription(error);
}

} // namespace velto::receipts
