/*
 * Builds the blank shapes that stand in for the home page's content until it arrives. One function
 * returns a finished widget tree that needs no further calls, while the class keeps pointers to
 * its cards because their width is set again from outside when the page's width changes. Both give
 * their blocks sizes by hand and leave the colours and movement to ui::applyShimmer.
 */
#include "home/HomePlaceholders.h"

#include "home/ReceivedTodayCard.h"
#include "home/StatisticsTile.h"
#include "ui/PlaceholderBlock.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::home {

QWidget* statisticsPlaceholder(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("statisticsPlaceholder"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The received card and the tiles in the grey shimmer, at the loaded ones' places.
    auto* upper = new QWidget(area);
    auto* upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(12, 12, 12, 0);
    upperColumn->setSpacing(28);
    // The width of 0 with an Expanding policy leaves the width to the layout, and the Fixed policy
    // holds the height. cardHeight leaves out the shadow, so the column's 12 pixel margins take
    // the place of the shadow room ReceivedTodayCard keeps around its surface.
    auto* card = new ui::PlaceholderBlock(QSize(0, ReceivedTodayCard::cardHeight), 20, upper);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    upperColumn->addWidget(card);
    QList<QWidget*> tiles;
    for (int i = 0; i < 4; ++i) {
        auto* tile = new ui::PlaceholderBlock(QSize(0, 110), 12);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tiles << tile;
    }
    upperColumn->addWidget(new StatisticsGrid(tiles[0], tiles[1], tiles[2], tiles[3], upper));
    ui::applyShimmer(upper, ui::Theme::divider, ui::Theme::mutedSurface);
    column->addWidget(upper);

    // Three wide cards in an indigo tint.
    auto* lower = new QWidget(area);
    auto* lowerColumn = new QVBoxLayout(lower);
    lowerColumn->setContentsMargins(12, 12, 12, 0);
    lowerColumn->setSpacing(16);
    for (int i = 0; i < 3; ++i) {
        auto* wide = new ui::PlaceholderBlock(QSize(0, 80), 16, lower);
        wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        lowerColumn->addWidget(wide);
    }
    ui::applyShimmer(lower, ui::Theme::tint(ui::Theme::reportsIndigo, 46),
                     ui::Theme::tint(ui::Theme::reportsIndigo, 13));
    column->addWidget(lower);
    return area;
}

NewsPlaceholder::NewsPlaceholder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsPlaceholder"));
    setFixedHeight(160);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is stretched to fill the viewport, but it is not squeezed below its cards' fixed
    // widths; what does not fit is cut off at the edge.
    scroll->setWidgetResizable(true);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("newsPlaceholderStrip"));
    ui::setSurface(strip, ui::Theme::background);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    for (int i = 0; i < 3; ++i) {
        auto* card = new ui::PlaceholderBlock(QSize(300, 160), 20, strip);
        ui::applyShimmer(card, ui::Theme::divider, ui::Theme::mutedSurface);
        m_cards << card;
        row->addWidget(card);
    }
    row->addStretch();
    scroll->setWidget(strip);
    outer->addWidget(scroll);
}

void NewsPlaceholder::setPageWidth(int width)
{
    // The 32 pixels are the strip's two side margins of 16, so a page of 390 gives cards of 358. A
    // page narrower than 32 would give a negative width, hence the floor of 0.
    for (QWidget* card : std::as_const(m_cards))
        card->setFixedWidth(std::max(0, width - 32));
}

} // namespace velto::home
