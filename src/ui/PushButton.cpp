/*
 * Lays out and paints the icon and label itself when both are present; otherwise the style draws
 * the whole button. paintEvent lets the style draw the bevel, measures the text and gets both
 * rectangles from labelPlaces. iconRect repeats that measure to report where the icon is painted,
 * and the size hints widen Qt's own measure to suit the larger gap.
 */
#include "ui/PushButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace velto::ui {

namespace {
constexpr int iconSpacing = 8;
// The room QPushButton's measure leaves between the icon and the label.
constexpr int qtIconSpacing = 4;
} // namespace

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

PushButton::LabelPlaces PushButton::labelPlaces(const QRect& contents, QSize icon, int textWidth, int spacing,
                                                Qt::LayoutDirection direction)
{
    // With contents 200 wide from 0, a 20-pixel icon, text of 60 and spacing 8, the total is 88
    // and left is 56. Left to right, the icon starts at 56 and the text at 84; right to left, the
    // text starts at 56 and the icon at 124.
    const int total = icon.width() + spacing + textWidth;
    const int left = contents.left() + (contents.width() - total) / 2;
    const int iconTop = contents.top() + (contents.height() - icon.height()) / 2;
    LabelPlaces places;
    if (direction == Qt::RightToLeft) {
        places.text = QRect(left, contents.top(), textWidth, contents.height());
        places.icon = QRect(QPoint(left + textWidth + spacing, iconTop), icon);
    } else {
        places.icon = QRect(QPoint(left, iconTop), icon);
        places.text = QRect(left + icon.width() + spacing, contents.top(), textWidth, contents.height());
    }
    return places;
}

QSize PushButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    // Adds 8 − 4 for the wider gap and 1 for the spare pixel paintEvent gives the text, 5 in all.
    if (!icon().isNull() && !text().isEmpty())
        size.rwidth() += iconSpacing - qtIconSpacing + 1;
    return size;
}

QSize PushButton::minimumSizeHint() const
{
    QSize size = QPushButton::minimumSizeHint();
    if (!icon().isNull() && !text().isEmpty())
        size.rwidth() += iconSpacing - qtIconSpacing + 1;
    return size;
}

void PushButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (option.icon.isNull() || option.text.isEmpty()) {
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // Only the bevel, since CE_PushButton would draw the style's own icon and label as well.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QFontMetrics metrics = painter.fontMetrics();
    // The text gets at most what the icon and gap leave, and not less than 0: contents 100 wide
    // with a 20-pixel icon leave 72.
    const int textWidth = std::min(metrics.horizontalAdvance(option.text) + 1,
                                   std::max(0, contents.width() - option.iconSize.width() - iconSpacing));
    const LabelPlaces places =
        labelPlaces(contents, option.iconSize, textWidth, iconSpacing, option.direction);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    painter.drawPixmap(places.icon.topLeft(), option.icon.pixmap(option.iconSize, devicePixelRatioF(), mode));
    painter.setPen(
        option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Shortens the label only when the cap above made its rectangle too narrow.
    const QString text = metrics.elidedText(option.text, Qt::ElideRight, places.text.width());
    painter.drawText(places.text, Qt::AlignCenter | Qt::TextSingleLine, text);
}

QRect PushButton::iconRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    if (option.icon.isNull() || option.text.isEmpty())
        return {};
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Has to stay the same sum as in paintEvent, or the rectangle would miss the painted icon.
    const int textWidth = std::min(fontMetrics().horizontalAdvance(option.text) + 1,
                                   std::max(0, contents.width() - option.iconSize.width() - iconSpacing));
    return labelPlaces(contents, option.iconSize, textWidth, iconSpacing, option.direction).icon;
}

} // namespace velto::ui
