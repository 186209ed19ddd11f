/*
 * Shows what PrinterSettingsState holds and turns presses into actions on it. A card press calls
 * selectPlatform(), the state emits changed(), and render() brings cards and options in line, so
 * the widgets keep no choice of their own. An option press goes through runOption(), which lets
 * one action run at a time while it waits for a page, sheet, dialog or save. Desktop printers and
 * the A5 document close the page with a printer type, while Bluetooth and the phones' network
 * sheet only move the mark.
 */
#include "receipts/settings/PrinterSettingsScreen.h"

#include "common/views/NoticeSnackBar.h"
#include "receipts/settings/DesktopPrinterPicker.h"
#include "receipts/settings/PlatformCard.h"
#include "receipts/settings/PrinterChoiceDialog.h"
#include "receipts/settings/PrinterOptionButton.h"
#include "receipts/settings/WifiPrinterSetupSheet.h"
#include "ui/BackBar.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

using Option = PrinterSettingsState::Option;

// The order of the cards on screen. m_cards is filled in this order, so one index means the same
// platform in both.
constexpr DevicePlatform platforms[] = {DevicePlatform::Android, DevicePlatform::Ios,
                                        DevicePlatform::Windows};

QString platformName(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::Android:
        return QStringLiteral("أندرويد");
    case DevicePlatform::Ios:
        return QStringLiteral("آيفون");
    // Leaves the switch for the return below. Without a default label, a compiler that warns about
    // unhandled enumerators can point here when a platform is added.
    case DevicePlatform::Windows:
        break;
    }
    return QStringLiteral("حاسبة");
}

QString platformIcon(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::Android:
        return QStringLiteral("android");
    case DevicePlatform::Ios:
        return QStringLiteral("phone_iphone");
    case DevicePlatform::Windows:
        break;
    }
    return QStringLiteral("computer");
}

QString optionIcon(Option option)
{
    switch (option) {
    case Option::DesktopCable80:
    case Option::DesktopCable58:
        return QStringLiteral("print");
    case Option::DesktopCableA5:
        return QStringLiteral("description");
    case Option::AndroidBluetooth:
        return QStringLiteral("bluetooth");
    case Option::AndroidA5:
        return QStringLiteral("picture_as_pdf");
    // The three network options share the icon returned after the switch.
    case Option::DesktopWifi:
    case Option::IosWifi:
    case Option::AndroidWifi:
        break;
    }
    return QStringLiteral("wifi");
}

QLabel* heading(const QString& text, QWidget* parent)
{
    QLabel* label = ui::textLabel(text, 18, QFont::Bold, parent);
    ui::setTextColour(label, ui::Theme::textColor);
    return label;
}

// Keeps the order of the devices, so the position chosen in the dialog is also an index into that
// list.
QList<PrinterChoiceDialog::Entry> printerEntries(const QList<BluetoothDevice>& devices)
{
    QList<PrinterChoiceDialog::Entry> entries;
    for (const BluetoothDevice& device : devices)
        entries.append({QStringLiteral("print"), PrinterSettingsState::deviceLabel(device)});
    return entries;
}

// The papers of a Bluetooth printer, in the order of their labels.
QList<PrinterChoiceDialog::Entry> paperEntries()
{
    return {{QStringLiteral("receipt"), QStringLiteral("ورق 58 ملم")},
            {QStringLiteral("receipt_long"), QStringLiteral("ورق 80 ملم")}};
}

// The labels that get saved, matching paperEntries() position by position: choosing 0 there means
// 58mm here. Both lists must keep the same order and length.
QStringList paperLabels()
{
    return {QStringLiteral("58mm"), QStringLiteral("80mm")};
}

// Clears a flag of the screen on every way out of an action, unless the screen is gone.
struct RunningFlag
{
    // Becomes null when the screen is destroyed. The flag is a member of that screen, so writing
    // to it afterwards would touch freed memory.
    QPointer<QObject> owner;
    bool& flag;
    ~RunningFlag()
    {
        if (owner)
            flag = false;
    }
};

} // namespace

// The state is a child of the screen and is destroyed with it, so the raw pointer stays valid for
// the screen's life.
PrinterSettingsScreen::PrinterSettingsScreen(AppContext& context, QColor accent, PrinterType type,
                                             PaperSize paper, QWidget* parent)
    : ui::Page(parent), m_context(context), m_accent(accent), m_type(type),
      m_state(new PrinterSettingsState(context, paper, this))
{
    setObjectName(QStringLiteral("PrinterSettingsScreen"));
    const QString title = QStringLiteral("إعدادات الطباعة");
    setTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = ui::backBar(this, title);
    ui::setSurface(bar, m_accent);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; scroll->setWidget() below takes ownership.
    auto* page = new QWidget;
    ui::setSurface(page, ui::Theme::background);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 20, 16, 20);
    auto* content = new QWidget(page);
    outer->addLayout(ui::readableColumn(content));
    outer->addStretch();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(heading(QStringLiteral("اختر الجهاز"), content));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    for (const DevicePlatform platform : platforms) {
        auto* card = new PlatformCard(platformName(platform), platformIcon(platform), content);
        card->setObjectName(QStringLiteral("platform-") + platformText(platform));
        connect(card, &PlatformCard::clicked, m_state,
                [this, platform] { m_state->selectPlatform(platform); });
        // Equal stretch gives the three cards equal widths, whatever the length of their names.
        cards->addWidget(card, 1);
        m_cards.append(card);
    }
    column->addLayout(cards);
    column->addSpacing(4);
    column->addWidget(ui::horizontalDivider(content));
    column->addSpacing(4);
    column->addWidget(heading(QStringLiteral("خيارات الطباعة"), content));
    m_optionsColumn = new QVBoxLayout;
    m_optionsColumn->setSpacing(10);
    // Room for the marked option's outline and shadow.
    m_optionsColumn->setContentsMargins(4, 4, 4, 8);
    column->addLayout(m_optionsColumn);
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);

    // Connected before start(), which emits changed() at once and sets the loads going; connected
    // later, the screen would miss that first signal.
    connect(m_state, &PrinterSettingsState::changed, this, &PrinterSettingsScreen::render);
    connect(m_state, &PrinterSettingsState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    m_state->start();
    render();
}

// Returns null for a platform that has no card.
PlatformCard* PrinterSettingsScreen::platformCard(DevicePlatform platform) const
{
    for (int i = 0; i < m_cards.size(); ++i) {
        if (platforms[i] == platform)
            return m_cards.at(i);
    }
    return nullptr;
}

void PrinterSettingsScreen::render()
{
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->setSelected(platforms[i] == m_state->selectedPlatform());
    rebuildOptions();
}

void PrinterSettingsScreen::rebuildOptions()
{
    const QList<PrinterSettingsState::OptionEntry> entries = m_state->options();
    QList<Option> options;
    for (const auto& entry : entries)
        options.append(entry.option);
    // Rebuilds the buttons only when the set of options differs, as after a change of platform:
    // four for Windows, one for iOS, three for Android. When only a mark moved, the existing
    // buttons are kept and updated below.
    if (options != m_shownOptions) {
        for (PrinterOptionButton* button : std::as_const(m_optionButtons)) {
            m_optionsColumn->removeWidget(button);
            button->hide();
            // Deletion waits for the event loop, so a button still delivering its click is not
            // destroyed under it; hiding it takes it off the screen right away.
            button->deleteLater();
        }
        m_optionButtons.clear();
        for (const auto& entry : entries) {
            const QColor colour =
                entry.option == Option::AndroidBluetooth ? ui::Theme::indigo : ui::Theme::primary;
            auto* button = new PrinterOptionButton(entry.text, optionIcon(entry.option), colour,
                                                   m_optionsColumn->parentWidget());
            // Copied out for the lambda, because entries is a local list that is gone when the
            // click comes.
            const Option option = entry.option;
            connect(button, &PrinterOptionButton::clicked, this, [this, option] { runOption(option); });
            m_optionsColumn->addWidget(button);
            button->show();
            m_optionButtons.append(button);
        }
        m_shownOptions = options;
    }
    // Reached with or without a rebuild. By now buttons and entries have the same length and
    // order, which at(i) relies on.
    for (int i = 0; i < entries.size(); ++i)
        m_optionButtons.at(i)->setMarked(entries.at(i).marked);
}

// The click handler drops the returned task: a QCoro task starts at once and runs on without being
// awaited.
QCoro::Task<> PrinterSettingsScreen::runOption(Option option)
{
    // A press while another option still waits, for instance on an open dialog, does nothing.
    if (m_running)
        co_return;
    m_running = true;
    // Lives in the coroutine's frame until the awaited action ends, so the flag stays set all that
    // time and is cleared on each way out.
    const RunningFlag running{this, m_running};
    switch (option) {
    case Option::DesktopCable80:
    case Option::DesktopCable58:
    case Option::DesktopCableA5:
    case Option::DesktopWifi:
        co_await openDesktopPicker(option);
        break;
    case Option::IosWifi:
    case Option::AndroidWifi:
        co_await openNetworkSheet();
        break;
    case Option::AndroidA5:
        co_await chooseA5();
        break;
    case Option::AndroidBluetooth:
        co_await chooseBluetoothPrinter();
        break;
    }
}

QCoro::Task<> PrinterSettingsScreen::openDesktopPicker(Option option)
{
    ui::Navigator* navigator = this->navigator();
    if (!navigator)
        co_return;
    // A paper label is what tells cable from network: DesktopCable58 gives 58mm and Cable,
    // DesktopWifi gives no label and Wifi.
    const std::optional<QString> paperLabel = PrinterSettingsState::cablePaperLabel(option);
    const DesktopPrinterKind kind = paperLabel ? DesktopPrinterKind::Cable : DesktopPrinterKind::Wifi;
    auto* picker =
        new DesktopPrinterPicker(m_context, kind, m_state->selectedPlatform(), paperLabel, m_accent);
    // Made before the wait, so that it can tell afterwards whether this page went away meanwhile.
    const ui::PageGuard guard(this);
    const QVariant saved = co_await navigator->push(picker);
    // Leaving the picker without a result gives an invalid variant, which converts to false, and
    // this page stays open.
    if (guard.gone() || !saved.toBool())
        co_return;
    render();
    const PrinterType type = kind == DesktopPrinterKind::Cable ? PrinterType::Usb : PrinterType::Network;
    // Wrapped as a PrinterType because printerTypeOf() in PrinterSettings.cpp accepts that exact
    // type; an int would count as no result.
    finish(QVariant::fromValue(type));
}

QCoro::Task<> PrinterSettingsScreen::openNetworkSheet()
{
    const ui::PageGuard guard(this);
    const bool saved = co_await openWifiPrinterSetup(this, m_context, m_state->selectedPlatform());
    if (guard.gone())
        co_return;
    // Only a printer actually saved becomes the marked option.
    if (saved)
        m_state->networkPrinterSaved();
}

QCoro::Task<> PrinterSettingsScreen::chooseA5()
{
    const ui::PageGuard guard(this);
    // Held to the end of the coroutine, so it covers the whole save.
    const ui::WriteHold hold(this);
    const Status saved = co_await m_state->chooseA5();
    // A failed save keeps the page open, with the marks as they were.
    if (guard.gone() || !saved)
        co_return;
    // Usb matches the method the state stores for the A5 document.
    finish(QVariant::fromValue(PrinterType::Usb));
}

QCoro::Task<> PrinterSettingsScreen::chooseBluetoothPrinter()
{
    const ui::PageGuard guard(this);
    const QList<BluetoothDevice> devices = co_await m_state->findBluetoothPrinters();
    // An empty list stands alike for no Bluetooth client, a search already running, a scan that
    // did not start and one that found nothing.
    if (guard.gone() || devices.isEmpty())
        co_return;
    const QList<PrinterChoiceDialog::Entry> printers = printerEntries(devices);
    const std::optional<int> printer =
        co_await PrinterChoiceDialog::choose(this, QStringLiteral("اختر الطابعة"), printers);
    if (guard.gone() || !printer)
        co_return;
    const QList<PrinterChoiceDialog::Entry> papers = paperEntries();
    const std::optional<int> paper =
        co_await PrinterChoiceDialog::choose(this, QStringLiteral("اختر نوع الورق"), papers);
    if (guard.gone() || !paper)
        co_return;
    const QString label = paperLabels().at(*paper);
    // Taken only after both dialogs are answered, so it covers the save and not the time spent
    // choosing.
    const ui::WriteHold hold(this);
    // The returned status is not needed here: on success the state emits changed() and a notice,
    // which this screen shows, and the page stays open.
    co_await m_state->saveBluetoothPrinter(devices.at(*printer), label);
}

} // namespace velto::receipts
