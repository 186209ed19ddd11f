#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace velto::receipts {

class MobileReceiptPrintScreen;

// How long a Bluetooth run scans for printers, and how long after a run has ended the printer it
// held is let go.
struct HandheldPrintTimings
{
    std::chrono::milliseconds scan{4000};
    std::chrono::milliseconds disconnectDelay{2000};
};

// The print runs of the handheld receipt screen. Each reports its progress in the screen's status
// line and busy flag and passes no error on. A run goes on when its screen is closed meanwhile but
// no longer writes to it, and shows nothing over it.

// At opening: checks that Bluetooth is on and may scan, and wakes the scanner with a short scan.
QCoro::Task<> prepareBluetooth(MobileReceiptPrintScreen* screen);

// The receipt as ESC/POS bytes to a Bluetooth printer: the remembered one when it connects, else
// one the merchant picks from what a scan found (remembered from then on). With the built-in
// printer switched on it only says so.
QCoro::Task<> printReceiptBluetooth(MobileReceiptPrintScreen* screen);

// The receipt as a picture to the terminal's built-in printer, inside one print transaction that
// is always ended once begun; a failure is told in the screen's error dialog.
QCoro::Task<> printReceiptBuiltIn(MobileReceiptPrintScreen* screen);

// Resumes after `duration` on the event loop.
QCoro::Task<> pauseFor(std::chrono::milliseconds duration);

} // namespace velto::receipts
