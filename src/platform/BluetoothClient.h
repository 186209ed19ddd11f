#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace velto {

// A Bluetooth device as the client reports it: equal ids are the same device; the name may be
// empty.
struct BluetoothDevice
{
    QString id;
    QString name;

    bool operator==(const BluetoothDevice&) const = default;
};

// The Bluetooth LE client receipt printers are reached through. Scan results arrive on
// `scanResults` in batches while a scan runs. A machine without Bluetooth reports its adapter as
// off and fails the calls that need one.
class BluetoothClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~BluetoothClient() override = default;

    virtual QCoro::Task<Result<bool>> adapterOn() = 0;
    virtual QCoro::Task<Result<bool>> locationPermissionGranted() = 0;
    // Asks for the permission; the answer is whether it is granted now.
    virtual QCoro::Task<Result<bool>> requestLocationPermission() = 0;
    // Completes once the scan has started.
    virtual QCoro::Task<Status> startScan() = 0;
    // Harmless when no scan runs.
    virtual void stopScan() = 0;
    // The devices the client holds in any state but disconnected.
    virtual QCoro::Task<Result<QList<BluetoothDevice>>> connectedDevices() = 0;
    // Connects without reconnecting by itself later; a device is named by its id alone.
    virtual QCoro::Task<Status> connectDevice(BluetoothDevice device) = 0;
    virtual QCoro::Task<Status> send(BluetoothDevice device, QByteArray bytes) = 0;
    // Failures are of no interest to the caller.
    virtual QCoro::Task<> disconnectDevice(BluetoothDevice device) = 0;

signals:
    void scanResults(const QList<velto::BluetoothDevice>& batch);
};

// This desktop has no Bluetooth: the adapter reads as off, the permission as refused, and every
// call that needs an adapter fails.
class DesktopBluetoothClient : public BluetoothClient
{
    Q_OBJECT
public:
    using BluetoothClient::BluetoothClient;
    QCoro::Task<Result<bool>> adapterOn() override;
    QCoro::Task<Result<bool>> locationPermissionGranted() override;
    QCoro::Task<Result<bool>> requestLocationPermission() override;
    QCoro::Task<Status> startScan() override;
    void stopScan() override;
    QCoro::Task<Result<QList<BluetoothDevice>>> connectedDevices() override;
    QCoro::Task<Status> connectDevice(BluetoothDevice device) override;
    QCoro::Task<Status> send(BluetoothDevice device, QByteArray bytes) override;
    QCoro::Task<> disconnectDevice(BluetoothDevice device) override;
};

} // namespace velto
