#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

class QVBoxLayout;
class QWidget;

namespace velto::installments {

// The frame the three payment dialogs share: their figure, a bold title and a centred text, top to
// bottom in `content`; the caller adds its buttons to the returned layout.
QVBoxLayout* paymentDialogLayout(QWidget* content, QWidget* figure, const QString& title,
                                 const QString& text);

// Shows `content` as a payment dialog over `screen`: rounded, a tap outside does not close it, and it
// grows from nothing while it fades in over 700 ms.
QCoro::Task<QVariant> showPaymentDialog(const QWidget* screen, QWidget* content);

} // namespace velto::installments
