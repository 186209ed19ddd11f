#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QToolButton;

namespace velto::installments {

// One received payment of a contract: a badge (its position, or an icon), the amount in dinars,
// its payment day as stored, and a note button when the payment carries a note.
class ContractPaymentCard : public QWidget
{
    Q_OBJECT
public:
    // `position` 0 shows an icon in the badge instead of a number.
    ContractPaymentCard(const RowMap& payment, int position, QWidget* parent = nullptr);

    // Null when the note is empty or only spaces.
    QToolButton* noteButton() const { return m_note; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* m_note = nullptr;
};

} // namespace velto::installments
