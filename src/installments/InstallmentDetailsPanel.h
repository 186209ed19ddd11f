#pragma once

#include "core/RowMap.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace velto::installments {

// The opened part of a contract card: "معلومات الإضافة" (group, guarantor, dates, purchase price,
// rate and number of periods) and beside it "الملاحظات" when the contract has notes.
class InstallmentDetailsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentDetailsPanel(QWidget* parent = nullptr);

    void setRow(const RowMap& row);

    // The values in the order of their lines, and the notes ("" while the column is hidden).
    QStringList valueTexts() const;
    QString notesText() const;
    bool hasNotesColumn() const;

private:
    QList<QLabel*> m_labels;
    QList<QLabel*> m_values;
    QWidget* m_notesColumn;
    QLabel* m_notes;
};

} // namespace velto::installments
