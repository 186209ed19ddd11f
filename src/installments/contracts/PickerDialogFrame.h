#pragma once

#include "ui/Overlays.h"

#include <QSize>
#include <QString>

class QEvent;
class QLineEdit;
class QObject;
class QVBoxLayout;
class QWidget;

namespace velto::ui {
class LabelledField;
}

namespace velto::installments {

// The size of a picker dialog of the new-contract form over `anchor`'s window: `wideWidth` on a
// window wider than 800 pixels, else 90 % of its width; `heightShare` of its height.
QSize pickerDialogSize(const QWidget* anchor, int wideWidth, double heightShare);

// The top of a picker dialog: its title and a search field with a search icon (`edit` is set to
// the field's line edit).
void addPickerHeading(QVBoxLayout* layout, QWidget* dialog, const QString& title, const QString& searchLabel,
                      QLineEdit*& edit);

// How the picker dialogs open: round corners of 20, close to the window's sides on a narrow one.
ui::DialogOptions pickerDialogOptions();
// How the form's sheets open: as high as their content up to 90 % of the window, dragged down to
// close, top corners of 20.
ui::SheetOptions formSheetOptions();

// A form field filled by a picker: no typing, and a tap anywhere on it reaches `filter`.
void makeTappable(ui::LabelledField* field, QObject* filter);
// The mouse was let go on the tappable `field`.
bool isTapOn(const ui::LabelledField* field, const QObject* watched, const QEvent* event);
// Writes a field's text without announcing it as typed.
void showFieldText(QLineEdit* edit, const QString& text);

} // namespace velto::installments
