#include "customers/CustomerEditSkeleton.h"

#include "customers/CustomerRecord.h"
#include "ui/PlaceholderBlock.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velto::customers {

namespace {

// The grey shapes shimmer; the white boxes holding them stay white.
QWidget* shimmering(QWidget* block)
{
    ui::applyShimmer(block);
    return block;
}

// A white rounded box 55 high holding a round icon and a bar of text.
QWidget* fieldBlock(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedHeight(55);
    ui::setSurface(box, ui::Theme::background, 12);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(shimmering(new ui::PlaceholderBlock(QSize(24, 24), 12, box)));
    row->addWidget(shimmering(new ui::PlaceholderBlock(QSize(160, 18), 6, box)));
    row->addStretch(1);
    return box;
}

void addTitleBar(QVBoxLayout* column, QWidget* parent)
{
    column->addWidget(shimmering(new ui::PlaceholderBlock(QSize(140, 16), 4, parent)), 0, Qt::AlignLeading);
}

} // namespace

CustomerEditSkeleton::CustomerEditSkeleton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customerEditSkeleton"));
    QWidget* content = this;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    addTitleBar(column, content);
    column->addWidget(fieldBlock(content));
    column->addSpacing(18);
    addTitleBar(column, content);
    for (int i = 0; i < kCustomerSectionFields; ++i)
        column->addWidget(fieldBlock(content));
    addTitleBar(column, content);
    for (int i = kCustomerSectionFields; i < int(personalFieldColumns().size()); ++i)
        column->addWidget(fieldBlock(content));
    // Width 0: as wide as the form, as the buttons are.
    column->addWidget(shimmering(new ui::PlaceholderBlock(QSize(0, 55), 12, content)));
    column->addWidget(shimmering(new ui::PlaceholderBlock(QSize(0, 50), 12, content)));
}

} // namespace velto::customers
