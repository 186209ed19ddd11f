#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace velto::installments {

// The size of a picker dialog of the new-contract form over `anchor`'s window: `wideWidth` on a
// window wider than 800 pixels, else 90 % of its width; `heightShare` of its height.
QSize pickerDialogSize(const QWidget* anchor, int wideWidth, double heightShare);

// The top of a picker dialog: its title and a search field with a search icon (`edit` is set to
// the field's line edit).
void addPickerHeading(QVBoxLayout* layout, QWidget* dialog, const QString& title, const QString& searchLabel,
                      QLineEdit*& edit);

} // namespace velto::installments
