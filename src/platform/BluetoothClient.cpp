/*
 * Stands in for a Bluetooth client where there is no adapter: the state questions succeed with
 * false, while scanning, listing, connecting and sending fail with one shared error. No call
 * suspends or emits scanResults.
 */
#include "platform/BluetoothClient.h"

namespace velto {

namespace {

Error noAdapter()
{
    return Error::of(QLatin1String("unavailable"),
                     QStringLiteral("Bluetooth is not available on this computer"));
}

} // namespace

QCoro::Task<Result<bool>> DesktopBluetoothClient::adapterOn()
{
    co_return false;
}

QCoro::Task<Result<bool>> DesktopBluetoothClient::locationPermissionGranted()
{
    co_return false;
}

QCoro::Task<Result<bool>> DesktopBluetoothClient::requestLocationPermission()
{
    // No prompt is shown; the answer is the same refusal as before asking.
    co_return false;
}

QCoro::Task<Status> DesktopBluetoothClient::startScan()
{
    co_return noAdapter();
}

void DesktopBluetoothClient::stopScan() {}

QCoro::Task<Result<QList<BluetoothDevice>>> DesktopBluetoothClient::connectedDevices()
{
    // An error, not an empty list, so the caller can tell a missing adapter from having no
    // connected devices.
    co_return noAdapter();
}

QCoro::Task<Status> DesktopBluetoothClient::connectDevice(BluetoothDevice)
{
    co_return noAdapter();
}

QCoro::Task<Status> DesktopBluetoothClient::send(BluetoothDevice, QByteArray)
{
    co_return noAdapter();
}

QCoro::Task<> DesktopBluetoothClient::disconnectDevice(BluetoothDevice)
{
    co_return;
}

} // namespace velto
