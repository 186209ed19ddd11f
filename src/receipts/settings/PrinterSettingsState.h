#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "core/RowMap.h"
#include "platform/BluetoothClient.h"
#include "receipts/PrintPrefs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The printer settings of the merchant's three device platforms: the rows stored for them, the
// platform on screen, which of its print options is the stored one, and the choices made on the
// screen itself (an A5 document or a Bluetooth printer for Android).
class PrinterSettingsState : public QObject
{
    Q_OBJECT
public:
    // The print options, each of one platform.
    enum class Option
    {
        DesktopCable80,
        DesktopCable58,
        DesktopCableA5,
        DesktopWifi,
        IosWifi,
        AndroidBluetooth,
        AndroidWifi,
        AndroidA5
    };
    struct OptionEntry
    {
        Option option;
        QString text;
        bool marked = false;
    };

    // How long the Bluetooth choice scans for printers.
    static constexpr std::chrono::milliseconds ScanDuration{4000};

    PrinterSettingsState(AppContext& context, PaperSize paper, QObject* parent = nullptr);
    ~PrinterSettingsState() override;

    // Shows the desktop's options and starts both loaders, which may end in either order.
    void start();

    DevicePlatform selectedPlatform() const { return m_platform; }
    // Another platform on screen, its stored choice applied.
    void selectPlatform(DevicePlatform platform);
    // The options of the selected platform, top to bottom.
    QList<OptionEntry> options() const;
    static QString optionText(Option option);
    // The paper label a desktop cable option stores: "80mm", "58mm" or "a5"; none for the others.
    static std::optional<QString> cablePaperLabel(Option option);

    std::optional<PrinterType> platformMethod() const { return m_platformMethod; }
    PaperSize platformPaper() const { return m_platformPaper; }
    std::optional<PrinterType> desktopMethod() const { return m_desktopMethod; }
    QString desktopPaperLabel() const { return m_desktopPaperLabel; }
    // The stored rows by their platform text.
    const QHash<QString, RowMap>& rowsByPlatform() const { return m_rows; }

    // --- the loaders and what applies their rows
    QCoro::Task<> loadDesktopPrintPrefs();
    QCoro::Task<> loadAllPrintPrefs();
    // The selected platform's stored method and paper; a platform without a row has no method.
    void applyPlatformPrefs();

    // --- the choices made on the screen
    // A network printer was saved for the selected phone platform.
    void networkPrinterSaved();
    // Stores the Android A5 document; the screen then closes with usb.
    QCoro::Task<Status> chooseA5();
    // Scans for Bluetooth printers for `scanDuration()` and answers the named ones the scan or the
    // client's connected devices report, each once; empty when none were found (with its notice)
    // or the scan could not start (after the searching notice alone).
    QCoro::Task<QList<BluetoothDevice>> findBluetoothPrinters();
    // Keeps `device` with the paper `label` ("58mm" or "80mm") on this device and as the selected
    // platform's row. A failed save changes no mark and says nothing.
    QCoro::Task<Status> saveBluetoothPrinter(BluetoothDevice device, QString label);
    // An entry of the printer list: the name, or "(بدون اسم) - " and the id.
    static QString deviceLabel(const BluetoothDevice& device);

    std::chrono::milliseconds scanDuration() const { return m_scanDuration; }
    void setScanDuration(std::chrono::milliseconds duration) { m_scanDuration = duration; }
    bool isScanning() const { return bool(m_scanResults); }

signals:
    void changed();
    void notice(const velto::Notice& notice);

private:
    void addCandidates(const QList<BluetoothDevice>& devices);
    void endScanSubscription();
    // What a save from this screen stored, so that coming back to the platform shows it.
    void keepSaved(DevicePlatform platform, const QString& method, const QString& paper);

    AppContext& m_context;
    DevicePlatform m_platform = DevicePlatform::Windows;
    PaperSize m_platformPaper;
    std::optional<PrinterType> m_platformMethod;
    std::optional<PrinterType> m_desktopMethod;
    QString m_desktopPaperLabel;
    QHash<QString, RowMap> m_rows;
    QMetaObject::Connection m_scanResults;
    QList<BluetoothDevice> m_candidates;
    std::chrono::milliseconds m_scanDuration = ScanDuration;
};

} // namespace velto::receipts
