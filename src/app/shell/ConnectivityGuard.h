#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

namespace velto {
struct AppContext;
}

namespace velto::app {

class ConnectivityGuardState;

// The offline dialog over a store on another machine: it stays until a probe succeeds; a tap
// outside or Escape does not close it. With the data on this computer the shell never opens it.
class ConnectivityGuard : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit ConnectivityGuard(AppContext& context, QWidget* parent = nullptr);

    // Opens the dialog over `anchor`'s window and completes when it has closed.
    static QCoro::Task<void> open(QWidget* anchor, AppContext& context);

    ConnectivityGuardState* state() const { return m_state; }

private:
    ConnectivityGuardState* m_state;
};

} // namespace velto::app
