/*
 * Answers every biometric question with a fixed "none", without suspending, and gives the text
 * names of the biometric kinds.
 */
#include "platform/Biometrics.h"

namespace velto {

QCoro::Task<bool> DesktopBiometrics::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<bool> DesktopBiometrics::canCheckBiometrics()
{
    co_return false;
}

QCoro::Task<QList<BiometricKind>> DesktopBiometrics::availableBiometrics()
{
    co_return QList<BiometricKind>{};
}

QCoro::Task<Result<bool>> DesktopBiometrics::authenticate(const QString&, BiometricCheckOptions)
{
    // An error rather than false, because false means that a check ran and was failed or
    // cancelled.
    co_return Error{
        QStringLiteral("NotAvailable"), QStringLiteral("no biometric service on this device"), {}};
}

QString biometricKindName(BiometricKind kind)
{
    switch (kind) {
    case BiometricKind::Face:
        return QStringLiteral("face");
    case BiometricKind::Fingerprint:
        return QStringLiteral("fingerprint");
    case BiometricKind::Iris:
        return QStringLiteral("iris");
    case BiometricKind::Strong:
        return QStringLiteral("strong");
    case BiometricKind::Weak:
        return QStringLiteral("weak");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}

} // namespace velto
