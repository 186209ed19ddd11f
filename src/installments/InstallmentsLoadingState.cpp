/*
 * Builds the whole placeholder in its constructor: a figure above a label, held by one vertical
 * layout and owned through Qt parenting, with no state to update afterwards.
 */
#include "installments/InstallmentsLoadingState.h"

#include "ui/IconFigure.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

InstallmentsLoadingState::InstallmentsLoadingState(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InstallmentsLoadingState"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    // This stretch and the one after the label share the spare height equally, so figure and text
    // stay vertically centred whatever the window's size.
    column->addStretch();
    column->addWidget(new ui::IconFigure(QStringLiteral("manage_search"), ui::Theme::primary, 200,
                                         ui::IconFigure::Motion::Repeat, this),
                      0, Qt::AlignHCenter);
    column->addSpacing(20);
    QLabel* label = ui::centredLabel(QStringLiteral("جاري تحميل البيانات..."), 16, QFont::Bold, this);
    label->setFont(ui::Theme::font(16, QFont::Bold));
    ui::setTextColour(label, ui::Theme::primary);
    column->addWidget(label);
    column->addStretch();
}

} // namespace velto::installments
