/*
 * Builds one choice of a filter sheet as a push button with its icon, text and radio mark laid out
 * inside it. The marked look is fixed when the row is built; the returned pointers let the caller
 * reach the parts, which belong to the button and, through it, to the parent.
 */
#include "installments/FilterSheetRow.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velto::installments {

FilterSheetRow filterSheetRow(const QString& name, const QString& icon, const QString& text, bool marked,
                              QWidget* parent)
{
    const QColor colour = marked ? ui::Theme::primary : ui::Theme::textColor;
    auto* row = new QPushButton(parent);
    row->setObjectName(name);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only a child label, so screen readers are given the name
    // here.
    row->setAccessibleName(text);
    row->setMinimumHeight(48);
    ui::makeLightButton(row, colour, 10);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 4, 14, 4);
    line->setSpacing(14);
    line->addWidget(ui::iconLabel(icon, marked ? ui::Theme::primary : ui::Theme::captionText, 24, row));
    QLabel* label = ui::textLabel(text, 15, marked ? QFont::Bold : QFont::Normal, row);
    ui::setTextColour(label, colour);
    line->addWidget(label, 1);
    const QString radio =
        marked ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked");
    QLabel* mark = ui::iconLabel(radio, marked ? ui::Theme::primary : ui::Theme::grey, 24, row);
    mark->setObjectName(QStringLiteral("radioMark"));
    line->addWidget(mark);
    // The row and its radio mark are one target.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return {row, label, mark};
}

} // namespace velto::installments
