#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "platform/PrintService.h"
#include "receipts/PrintPrefs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The desktop's receipt printer: one of the computer's printers with the paper of the option
// that opened the picker (cable), or a network printer's address and port (wifi), saved as the
// merchant's row of the platform.
class DesktopPrinterPickerState : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 9100;
    // Where the name of a cable printer comes from, kept with the row.
    static QString cableSource() { return QStringLiteral("desktop-system-printers"); }
    static QString networkNote() { return QStringLiteral("raw tcp 9100 default"); }

    DesktopPrinterPickerState(AppContext& context, DesktopPrinterKind kind, DevicePlatform platform,
                              std::optional<QString> paperLabel, QObject* parent = nullptr);

    DesktopPrinterKind kind() const { return m_kind; }
    DevicePlatform platform() const { return m_platform; }
    const std::optional<QString>& paperLabel() const { return m_paperLabel; }

    // --- the cable form: the computer's printers, asked for at every listing
    QCoro::Task<> listPrinters();
    bool isListing() const { return m_listing; }
    // None before the first answer; the print service's failure, or its printers.
    const std::optional<Result<QList<SystemPrinter>>>& printers() const { return m_printers; }
    const std::optional<QString>& chosenPrinter() const { return m_chosen; }
    void choosePrinter(const QString& name);

    // --- the network form: what typing left
    const std::optional<QString>& typedIp() const { return m_ip; }
    int port() const { return m_port; }
    void ipTyped(const QString& text);
    void portTyped(const QString& text);

    bool isBusy() const { return m_busy; }
    // Saves the row; true once it is saved (the page then closes, busy still on). The fields'
    // texts are read as they stand at the press.
    QCoro::Task<bool> save(QString ipField, QString portField);

signals:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    DesktopPrinterKind m_kind;
    DevicePlatform m_platform;
    std::optional<QString> m_paperLabel;
    bool m_listing = false;
    int m_listings = 0;
    std::optional<Result<QList<SystemPrinter>>> m_printers;
    std::optional<QString> m_chosen;
    std::optional<QString> m_ip;
    int m_port = DefaultPort;
    bool m_busy = false;
};

} // namespace velto::receipts
