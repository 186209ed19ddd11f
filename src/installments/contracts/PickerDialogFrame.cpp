#include "installments/contracts/PickerDialogFrame.h"

#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velto::installments {

QSize pickerDialogSize(const QWidget* anchor, int wideWidth, double heightShare)
{
    const ui::OverlayHost* host = ui::OverlayHost::of(anchor);
    const QSize window = host ? host->size() : anchor->window()->size();
    const int width = window.width() > 800 ? wideWidth : int(window.width() * 0.9);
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

} // namespace velto::installments
