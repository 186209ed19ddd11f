/*
 * Lays out a contract's facts as captioned values in a grid of two columns and keeps a copy of
 * them for lookup by caption. The cells name their labels when they are built, and those names are
 * how the alignment step finds them again each time the card is shown.
 */
#include "installments/account/ContractFactsCard.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// Builds one cell: an optional icon at the top, then the caption over the value. The object names
// set here must match those passed in the show handler.
QWidget* factCell(const QString& label, const QString& value, const QString& icon, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Without an icon nothing is reserved for it, so the texts begin at the cell's edge.
    if (!icon.isEmpty())
        row->addWidget(ui::iconLabel(icon, ui::Theme::primary, 20, cell), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* caption = ui::textLabel(label, 12, QFont::Normal, cell);
    caption->setObjectName(QStringLiteral("factCaption"));
    ui::setTextColour(caption, ui::Theme::secondaryText);
    QLabel* shown = ui::textLabel(value, 15, QFont::DemiBold, cell);
    shown->setObjectName(QStringLiteral("factValue"));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::setTextColour(shown, ui::Theme::textColor);
    texts->addWidget(caption);
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return cell;
}

} // namespace

// Text of spaces alone counts as empty, but a value that has content is returned as it came, with
// its outer spaces.
QString orUnavailable(const QString& value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("غير متوفر") : value;
}

ContractFactsCard::ContractFactsCard(const QList<ContractFact>& facts, QWidget* parent)
    : QWidget(parent), m_facts(facts)
{
    setObjectName(QStringLiteral("ContractFactsCard"));
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::white, 16, ui::Theme::divider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    column->addWidget(ui::textLabel(QStringLiteral("معلومات الفاتورة"), 18, QFont::Bold, this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    int line = 0;
    for (const ContractFact& fact : facts) {
        QWidget* first = factCell(fact.label, fact.value, fact.icon, this);
        // An empty pair caption means there is no second half, so the fact spans both columns; a
        // pair value without a caption is therefore not shown.
        if (fact.pairLabel.isEmpty()) {
            grid->addWidget(first, line, 0, 1, 2);
        } else {
            grid->addWidget(first, line, 0);
            grid->addWidget(factCell(fact.pairLabel, fact.pairValue, fact.pairIcon, this), line, 1);
        }
        ++line;
    }
    // Equal stretch shares spare width evenly between the two halves of a pair.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
}

// Searches all descendants, since the labels sit inside the cells and not directly under the root.
// Labels with other names, such as the card's title, keep their alignment.
void alignToLineStart(QWidget* root, const QStringList& names)
{
    // The side is worked out here and marked absolute below, because Qt otherwise swaps left and
    // right itself in a right-to-left widget and would undo the choice.
    const Qt::Alignment start = root->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (names.contains(label->objectName()))
            label->setAlignment(start | Qt::AlignAbsolute | Qt::AlignTop);
    }
}

// Done on showing rather than in the constructor, because the card can inherit another layout
// direction when it is placed in its window.
void ContractFactsCard::showEvent(QShowEvent* event)
{
    alignToLineStart(this, {QStringLiteral("factValue"), QStringLiteral("factCaption")});
    QWidget::showEvent(event);
}

// Facts are searched in order, each fact's own caption before its pair's, so the first match wins
// when a caption occurs twice. An empty result can also mean that the fact itself has an empty
// value.
QString ContractFactsCard::valueOf(const QString& label) const
{
    for (const ContractFact& fact : m_facts) {
        if (fact.label == label)
            return fact.value;
        if (fact.pairLabel == label)
            return fact.pairValue;
    }
    return {};
}

} // namespace velto::installments
