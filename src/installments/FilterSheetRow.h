#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace velto::installments {

// One choice of a filter sheet: its icon, its text and a radio mark, the chosen one in the primary
// colour and bold. The whole row is one target; the caller connects its click.
struct FilterSheetRow
{
    QPushButton* row;
    QLabel* text;
    QLabel* mark;
};

FilterSheetRow filterSheetRow(const QString& name, const QString& icon, const QString& text, bool marked,
                              QWidget* parent);

} // namespace velto::installments
