#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

namespace velto::installments {

// The note of one payment: title "ملاحظة التسديدة", the note as selectable text, "إغلاق".
class PaymentNoteDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit PaymentNoteDialog(const QString& note, QWidget* parent = nullptr);

    // Shows the dialog over `anchor`'s window; completes when it has closed.
    static QCoro::Task<> showNote(const QWidget* anchor, QString note);
};

} // namespace velto::installments
