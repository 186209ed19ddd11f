#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velto {

enum class BiometricKind
{
    Face,
    Fingerprint,
    Iris,
    Strong,
    Weak
};

struct BiometricCheckOptions
{
    bool biometricOnly = true;
    bool stickyAuth = true;      // the check survives the application leaving the foreground
    bool useErrorDialogs = true; // the system's own error dialogs
    bool sensitiveTransaction = true;
};

// The device's local (biometric) authentication.
class Biometrics
{
public:
    virtual ~Biometrics() = default;
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    virtual QCoro::Task<QList<BiometricKind>> availableBiometrics() = 0;
    // true: passed; false: failed or cancelled; an error when the device refused the check.
    virtual QCoro::Task<Result<bool>> authenticate(const QString& reason, BiometricCheckOptions options) = 0;
};

// The Linux desktop has no local authentication service: it reports "not supported" and
// refuses every check.
class DesktopBiometrics : public Biometrics
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QList<BiometricKind>> availableBiometrics() override;
    QCoro::Task<Result<bool>> authenticate(const QString& reason, BiometricCheckOptions options) override;
};

QString biometricKindName(BiometricKind kind);

} // namespace velto
