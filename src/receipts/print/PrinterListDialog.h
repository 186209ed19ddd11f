#pragma once

#include "platform/BluetoothClient.h"
#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QPushButton;

namespace velto::receipts {

// "اختر الطابعة": one entry per printer, in the order given, each with a printer icon and the
// device's name (or "(بدون اسم) - " and its id). A tap on an entry closes the dialog with it.
class PrinterListDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit PrinterListDialog(const QList<BluetoothDevice>& devices, QWidget* parent = nullptr);

    const QList<QPushButton*>& entries() const { return m_entries; }

    // Shows the list over `anchor`'s window; none when it is dismissed (a tap outside it).
    static QCoro::Task<std::optional<BluetoothDevice>> choosePrinter(const QWidget* anchor,
                                                                     QList<BluetoothDevice> devices);

private:
    QList<QPushButton*> m_entries;
};

} // namespace velto::receipts
