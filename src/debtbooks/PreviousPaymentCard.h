#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QToolButton;

namespace velto::debtbooks {

// One payment received on a page: its ordinal (1 the newest), the amount, its day and, when it
// has a note, the button that shows the note.
class PreviousPaymentCard : public QWidget
{
    Q_OBJECT
public:
    PreviousPaymentCard(int position, const RowMap& payment, QWidget* parent = nullptr);

    // Null when the payment has no note.
    QToolButton* noteButton() const { return m_note; }

private:
    QToolButton* m_note = nullptr;
};

// "ملاحظة التسديدة": the note, selectable, and "إغلاق".
QCoro::Task<> showPaymentNoteDialog(const QWidget* anchor, const QString& note);

} // namespace velto::debtbooks
