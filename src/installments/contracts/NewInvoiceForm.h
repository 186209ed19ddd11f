#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto::installments {

class NewInvoiceFormState;

// The add button's action: opens the two-step new-contract sheet over `screen`.
QCoro::Task<> openNewInvoiceForm(QWidget* screen, NewInvoiceFormState& form);

} // namespace velto::installments
