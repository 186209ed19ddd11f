#include "installments/contracts/NewInvoiceFormState.h"

namespace velto::installments {

NewInvoiceFormState::NewInvoiceFormState(AppContext& context, InstallmentsWindowState& window,
                                         QObject* parent)
    : QObject(parent), m_context(context), m_window(window)
{}

} // namespace velto::installments
