#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"
#include "receipts/PrintPrefs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// One opening of the network printer set-up of a phone platform ("ios" or "android"): the row
// stored for it, the address and port the sheet starts with, its save and its test page.
class WifiPrinterSetupState : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 9100;
    // How long the test page waits for the printer to take the connection.
    static constexpr std::chrono::milliseconds TestTimeout{8000};

    WifiPrinterSetupState(AppContext& context, DevicePlatform platform, QObject* parent = nullptr);

    // Reads the platform's stored row into the starting texts; a failed read (nobody signed in
    // included) leaves the empty address and the port 9100.
    QCoro::Task<> load();

    DevicePlatform platform() const { return m_platform; }
    const std::optional<RowMap>& storedRow() const { return m_row; }
    QString initialIp() const { return m_initialIp; }
    QString initialPort() const { return m_initialPort; }
    bool isSaving() const { return m_saving; }
    bool isTesting() const { return m_testing; }
    // While either runs, neither button starts anything.
    bool isBusy() const { return m_saving || m_testing; }

    // The port of a field: its trimmed text as a whole number within 1 to 65535, none otherwise.
    static std::optional<int> portOf(const QString& text);

    // Stores the printer as the platform's row and on this device. True once it is saved; the
    // sheet then closes. A refusal or a failure says why and keeps the sheet as it is.
    QCoro::Task<bool> saveWifiPrinter(QString ipText, QString portText);
    // Sends the test page to the address and port of the fields.
    QCoro::Task<> testNetworkPrinter(QString ipText, QString portText);

    std::chrono::milliseconds testTimeout() const { return m_testTimeout; }
    void setTestTimeout(std::chrono::milliseconds timeout) { m_testTimeout = timeout; }

signals:
    void changed();
    void notice(const velto::Notice& notice);

private:
    void setSaving(bool on);
    void setTesting(bool on);

    AppContext& m_context;
    DevicePlatform m_platform;
    std::optional<RowMap> m_row;
    QString m_initialIp;
    QString m_initialPort = QString::number(DefaultPort);
    bool m_saving = false;
    bool m_testing = false;
    std::chrono::milliseconds m_testTimeout = TestTimeout;
};

} // namespace velto::receipts
