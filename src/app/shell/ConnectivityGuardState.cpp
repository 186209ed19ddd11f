/*
 * Closes the offline dialog after a successful probe. A report of any state but NoNetwork and a
 * call to retry() both lead to probeAndClose(), which waits for hasInternet() and then tests its
 * conditions before it emits closeNow().
 */
#include "app/shell/ConnectivityGuardState.h"

#include "app/shell/ConnectivityChecks.h"
#include "core/ResumeGuard.h"

namespace velto::app {

ConnectivityGuardState::ConnectivityGuardState(Connectivity* connectivity, QString probeHost,
                                               std::function<bool()> isTopmost, QObject* parent)
    : QObject(parent), m_connectivity(connectivity), m_probeHost(std::move(probeHost)),
      m_isTopmost(std::move(isTopmost))
{
    // The subscription ends with this object, when the dialog closes.
    if (m_connectivity)
        connect(m_connectivity, &Connectivity::stateChanged, this, &ConnectivityGuardState::networkChanged);
}

void ConnectivityGuardState::networkChanged(NetworkState state)
{
    if (state != NetworkState::NoNetwork)
        probeAndClose();
}

QCoro::Task<void> ConnectivityGuardState::retry()
{
    co_await probeAndClose();
}

QCoro::Task<void> ConnectivityGuardState::probeAndClose()
{
    const ResumeGuard guard(this);
    // Copied before the wait, so the probe's arguments do not depend on this object still
    // existing.
    Connectivity* connectivity = m_connectivity;
    const QString host = m_probeHost;
    const bool online = co_await hasInternet(connectivity, host);
    // guard.gone() must stay first: m_closeRequested may not be read once the object is destroyed.
    if (guard.gone() || !online || m_closeRequested)
        co_return;
    if (m_isTopmost && !m_isTopmost())
        co_return;
    // Set before the signal, so another probe that resumes from here on finds it and stops.
    m_closeRequested = true;
    Q_EMIT closeNow();
}

} // namespace velto::app
