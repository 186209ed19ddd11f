/*
 * Sizes and furnishes the picker dialogs of a form and turns its fields into tap targets, keeping
 * no state of its own. makeTappable and isTapOn work as a pair: the first sends the events of a
 * field's line edit and box to one filter object, which can then ask the second whether an event
 * ends a click on that field. A chosen value can go back through showFieldText without setting off
 * the line edit's change handlers.
 */
#include "installments/contracts/PickerDialogFrame.h"

#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velto::installments {

QSize pickerDialogSize(const QWidget* anchor, int wideWidth, double heightShare)
{
    const ui::OverlayHost* host = ui::OverlayHost::of(anchor);
    // Without an overlay host the anchor's top-level window is measured, so `anchor` must not be
    // null.
    const QSize window = host ? host->size() : anchor->window()->size();
    const int width = window.width() > 800 ? wideWidth : int(window.width() * 0.9);
    // At least 16 pixels of width stay free: a wide width of 900 on an 850-pixel window gives 834.
    // An 800-pixel window still counts as narrow and gives 720.
    return {std::min(width, window.width() - 16), int(window.height() * heightShare)};
}

void addPickerHeading(QVBoxLayout* layout, QWidget* dialog, const QString& title, const QString& searchLabel,
                      QLineEdit*& edit)
{
    auto* heading = ui::centredLabel(title, 18, QFont::Bold, dialog);
    ui::setTextColour(heading, ui::Theme::textColor);
    layout->addWidget(heading);
    auto* search = new ui::LabelledField(searchLabel, QStringLiteral("search"), dialog);
    layout->addWidget(search);
    edit = search->edit();
}

ui::DialogOptions pickerDialogOptions()
{
    ui::DialogOptions options;
    options.cornerRadius = 20;
    options.horizontalInset = 8;
    return options;
}

ui::SheetOptions formSheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.9;
    options.cornerRadius = 20;
    return options;
}

void makeTappable(ui::LabelledField* field, QObject* filter)
{
    field->edit()->setReadOnly(true);
    field->edit()->setCursor(Qt::PointingHandCursor);
    field->box()->setCursor(Qt::PointingHandCursor);
    field->edit()->installEventFilter(filter);
    field->box()->installEventFilter(filter);
}

bool isTapOn(const ui::LabelledField* field, const QObject* watched, const QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           (watched == field->edit() || watched == field->box());
}

void showFieldText(QLineEdit* edit, const QString& text)
{
    // Setting a text moves the caret to the end and clears the undo history, so an equal text is
    // left alone.
    if (edit->text() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

} // namespace velto::installments
