/*
 * Builds the placeholder for an empty list: a repeating inbox figure with a bold line of text
 * below it. Equal stretches above and below keep the pair in the vertical middle at any height.
 */
#include "installments/InstallmentsEmptyState.h"

#include "ui/IconFigure.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

InstallmentsEmptyState::InstallmentsEmptyState(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InstallmentsEmptyState"));
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(new ui::IconFigure(QStringLiteral("inbox"), ui::Theme::primary, 200,
                                         ui::IconFigure::Motion::Repeat, this),
                      0, Qt::AlignHCenter);
    QLabel* label = ui::centredLabel(text(), 16, QFont::Bold, this);
    ui::setTextColour(label, ui::Theme::secondaryText);
    column->addWidget(label);
    column->addStretch();
}

QString InstallmentsEmptyState::text()
{
    // The trailing space belongs to the text, so a comparison with it must include the space.
    return QStringLiteral("لا توجد نتائج في الوقت الحالي ");
}

} // namespace velto::installments
