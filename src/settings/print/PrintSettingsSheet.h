#pragma once

#include "receipts/PrintPrefs.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::settings {

// The print settings dialog: the way to the printer settings and the way to the receipt data,
// and "إلغاء". It closes with the action chosen, or with nothing.
class PrintSettingsSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Choice
    {
        Printer = 1,
        ReceiptData = 2,
    };

    PrintSettingsSheet(QColor accent, QWidget* parent = nullptr);

    QPushButton* printerRow() const { return m_printer; }
    QPushButton* receiptRow() const { return m_receipt; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }

    QSize sizeHint() const override;

private:
    QPushButton* m_printer;
    QPushButton* m_receipt;
    QPushButton* m_cancel;
    QPushButton* m_close;
};

using ReceiptDataAction = std::function<QCoro::Task<>()>;
using PrinterChosenAction = std::function<QCoro::Task<>(receipts::PrinterType)>;

// Shows the dialog over `anchor`'s window, a tap beside it doing nothing, and completes when it has
// closed; the action it closed for runs on after it. The printer row opens the printer settings
// (bluetooth, 80 mm): left without a choice, the same dialog is there again; a choice closes it
// and runs `printerChosen` with the type. The receipt row closes it and runs `receiptData`.
QCoro::Task<> showPrintSettingsSheet(QWidget* anchor, AppContext& context, QColor accent,
                                     ReceiptDataAction receiptData, PrinterChosenAction printerChosen);

// The print settings tile's way in: the dialog whose receipt row opens the receipt data editor
// and whose printer choices run the chain of follow-up dialogs; `rebuildTab` runs when the last
// printer settings of that chain close with a choice. Completes when the first dialog has closed.
QCoro::Task<> openPrintSettings(QWidget* anchor, AppContext& context, QColor accent,
                                std::function<void()> rebuildTab = {});

} // namespace velto::settings
