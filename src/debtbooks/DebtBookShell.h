#pragma once

#include "debtbooks/DebtShellFrame.h"

namespace velto::debtbooks {

// One book: its pages and its payments report, opening on the pages. The note travels with the
// shell and goes to neither tab.
class DebtBookShell : public DebtShellFrame
{
    Q_OBJECT
public:
    DebtBookShell(AppContext& context, QString bookId, QString name, QString colour, QString note,
                  QWidget* parent = nullptr);

    const QString& bookId() const { return m_bookId; }

protected:
    QWidget* buildScreen(int index) override;

private:
    QString m_bookId;
    QString m_name;
    QString m_colour;
    QString m_note;
};

} // namespace velto::debtbooks
