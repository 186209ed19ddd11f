/*
 * Answers a biometric check with the outcome a test has preset, after recording the request and,
 * while hold is set, keeping the caller suspended.
 */
#include "AppFakes.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace velto::test {

QCoro::Task<Result<bool>> FakeBiometrics::authenticate(const QString& reason, BiometricCheckOptions opts)
{
    reasons.append(reason);
    options.append(opts);
    while (hold) {
        QTimer tick;
        tick.start(2);
        co_await tick;
    }
    // Read only after the wait, so a test can still change the answer while holding.
    switch (answer) {
    case Answer::Pass:
        co_return true;
    case Answer::Fail:
        co_return false;
    case Answer::Error:
        break;
    }
    co_return Error{QStringLiteral("NotAvailable"), QStringLiteral("refused by the test"), {}};
}

} // namespace velto::test
