/*
 * Lets the user pick one Bluetooth device from a scrolling list and hands it back through a
 * coroutine. The rows and the result are tied together by position alone: a clicked row closes the
 * overlay with its index, and choosePrinter looks that index up in the list the rows were built
 * from.
 */
#include "receipts/print/PrinterListDialog.h"

#include "receipts/HandheldPrintRules.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velto::receipts {

PrinterListDialog::PrinterListDialog(const QList<BluetoothDevice>& devices, QWidget* parent)
    : ui::DialogContent(360, parent)
{
    setObjectName(QStringLiteral("printerListDialog"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    QLabel* title = ui::textLabel(QStringLiteral("اختر الطابعة"), 18, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);

    auto* list = new QWidget;
    ui::setSurface(list, ui::Theme::white);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < devices.size(); ++i) {
        // A divider goes before each row but the first, so three devices get two dividers and none
        // at either end.
        if (i > 0)
            rows->addWidget(ui::horizontalDivider(list));
        auto* entry = new ui::PushButton(printerEntryText(devices[i]), list);
        entry->setObjectName(QStringLiteral("printerEntry"));
        entry->setFont(ui::Theme::pixelFont(15));
        entry->setIcon(ui::icon(QStringLiteral("print"), ui::Theme::primary, 22));
        entry->setIconSize(QSize(22, 22));
        entry->setMinimumHeight(48);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setFocusPolicy(Qt::TabFocus);
        ui::makeBare(entry);
        // The index is captured by value, since the loop variable is gone by the time of a click.
        // Rows must stay in device order for it to name the right printer.
        connect(entry, &QPushButton::clicked, this, [this, i] { ui::closeOverlay(this, i); });
        rows->addWidget(entry);
        m_entries.append(entry);
    }
    auto* scroll = new ui::FittedScrollArea(this);
    scroll->setContent(list);
    scroll->setMaximumHeight(420);
    layout->addWidget(scroll);
}

// The list is taken by value, so it stays alive and unchanged in the coroutine frame during the
// wait and the index still fits it.
QCoro::Task<std::optional<BluetoothDevice>> PrinterListDialog::choosePrinter(const QWidget* anchor,
                                                                             QList<BluetoothDevice> devices)
{
    auto* dialog = new PrinterListDialog(devices);
    const QVariant chosen = co_await ui::showDialog(anchor, dialog);
    bool ok = false;
    const int index = chosen.toInt(&ok);
    // An invalid variant converts to 0, which is also the first row's index, so validity and the
    // conversion flag must be checked before the number is used.
    if (!chosen.isValid() || !ok || index < 0 || index >= devices.size())
        co_return std::nullopt;
    co_return devices[index];
}

} // namespace velto::receipts
