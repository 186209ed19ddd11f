/*
 * Draws the home page's statistics tiles and sets four of them out in two rows. A tile keeps its
 * title, badge and figure as child labels but paints its background and bar itself, so setFigure
 * has to update both the label and the fraction that paintEvent reads. The grid works out one tile
 * height from its own width on each resize and fixes the tiles and itself to it.
 */
#include "home/StatisticsTile.h"

#include "home/HomeDashboardState.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velto::home {

namespace {

constexpr int kPadding = 14;

} // namespace

StatisticsTile::StatisticsTile(const QString& title, const QColor& accent, const QString& icon,
                               QWidget* parent)
    : QWidget(parent), m_title(title), m_accent(accent)
{
    setObjectName(QStringLiteral("statisticsTile"));
    setAccessibleName(title);
    ui::dropShadow(this, 12, 20, 3);
    auto* layout = new QVBoxLayout(this);
    // The 8 pixels beyond the padding keep the labels off the bar: content ends 22 pixels above
    // the bottom edge, and paintEvent starts the bar at 18.
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding + 8);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(title, this);
    name->setFont(ui::Theme::pixelFont(14, QFont::DemiBold));
    ui::setTextColour(name, ui::Theme::navy);
    top->addWidget(name);
    top->addStretch();
    auto* badge = new QLabel(this);
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::iconPixmap(icon, accent, 16));
    ui::setSurface(badge, ui::Theme::tint(accent, 51), 15);
    top->addWidget(badge);
    layout->addLayout(top);

    m_figure = new QLabel(this);
    m_figure->setObjectName(QStringLiteral("tileFigure"));
    m_figure->setFont(ui::Theme::pixelFont(20, QFont::Bold));
    ui::setTextColour(m_figure, ui::Theme::navy);
    layout->addWidget(m_figure);
    ui::alignToLineStart(m_figure);
    layout->addStretch();
    setFigure(0);
}

void StatisticsTile::setFigure(double figure)
{
    m_figure->setText(home::figureText(figure));
    m_barFraction = figureBarFraction(figure);
    // The label repaints itself, but the bar belongs to the tile's own painting and needs this
    // call.
    update();
}

QString StatisticsTile::figureText() const
{
    return m_figure->text();
}

void StatisticsTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::background);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    // The bar fills from the left edge whatever the reading direction.
    const QRectF track(kPadding, height() - kPadding - 4, width() - 2 * kPadding, 4);
    p.setBrush(ui::Theme::tint(m_accent, 51));
    p.drawRoundedRect(track, 2, 2);
    // At a fraction of 0 only the pale track shows. A tile 228 wide has a 200-pixel track, so 0.25
    // fills 50.
    if (m_barFraction > 0) {
        QRectF fill = track;
        fill.setWidth(track.width() * m_barFraction);
        p.setBrush(m_accent);
        p.drawRoundedRect(fill, 2, 2);
    }
}

void StatisticsTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs the left button let go inside the tile and an action to run; other releases go
    // to the base class, and tapped() is not emitted.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !m_action) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    ui::hapticTap();
    emit tapped();
    m_action();
}

StatisticsGrid::StatisticsGrid(QWidget* first, QWidget* second, QWidget* third, QWidget* fourth,
                               QWidget* parent)
    : QWidget(parent), m_tiles{first, second, third, fourth}
{
    setObjectName(QStringLiteral("statisticsGrid"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    auto* upper = new QGridLayout;
    upper->setHorizontalSpacing(12);
    upper->addWidget(first, 0, 0);
    upper->addWidget(second, 0, 1);
    auto* lower = new QGridLayout;
    lower->setHorizontalSpacing(15);
    lower->addWidget(third, 0, 0);
    lower->addWidget(fourth, 0, 1);
    for (QGridLayout* row : {upper, lower}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setColumnStretch(0, 1);
        row->setColumnStretch(1, 1);
        rows->addLayout(row);
    }
    setTileHeight(statisticsTileHeight(0));
}

void StatisticsGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setTileHeight(statisticsTileHeight(width()));
}

void StatisticsGrid::setTileHeight(int height)
{
    // Fixing the heights below can bring another resizeEvent; the width is unchanged then, so the
    // height comes out equal and the chain ends here.
    if (height == m_tileHeight)
        return;
    m_tileHeight = height;
    for (QWidget* tile : std::as_const(m_tiles))
        tile->setFixedHeight(height);
    // Two tiles and the 16 pixels between the rows: a tile height of 100 gives 216.
    setFixedHeight(2 * height + 16);
}

} // namespace velto::home
