#pragma once

#include <QObject>

namespace velto {
struct AppContext;
}

namespace velto::installments {

class InstallmentsWindowState;

// The new-contract form of the installments window: what was typed, kept between openings while
// the window lives, the price calculator, the pickers' data and the save.
class NewInvoiceFormState : public QObject
{
    Q_OBJECT
public:
    NewInvoiceFormState(AppContext& context, InstallmentsWindowState& window, QObject* parent = nullptr);

signals:
    void changed();

private:
    AppContext& m_context;
    InstallmentsWindowState& m_window;
};

} // namespace velto::installments
