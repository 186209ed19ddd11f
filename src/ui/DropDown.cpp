#include "ui/DropDown.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace velto::ui {

namespace {
constexpr int sideInset = 14;
constexpr int leadingIconSize = 22;
constexpr int arrowSize = 24;
constexpr int gap = 8;
constexpr int radius = 16;
} // namespace

DropDown::DropDown(const QString& icon, QWidget* parent) : QComboBox(parent), m_icon(icon)
{
    setFont(Theme::pixelFont(15));
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
}

void DropDown::setChoicesList(int rows)
{
    constexpr int rowRoom = 11; // above and below a row's text
    const int rowHeight = QFontMetrics(font()).height() + 2 * rowRoom;
    // The room at a row's sides is a clear border: item padding is lost right to left.
    setStyleSheet(
        QStringLiteral("QComboBox { combobox-popup: 0; }"
                       "QComboBox QAbstractItemView { background: %1; border: 1px solid %2; outline: 0; }"
                       "QComboBox QAbstractItemView::item { min-height: %4px; color: %5;"
                       " border-left: %6px solid transparent; border-right: %6px solid transparent; }"
                       "QComboBox QAbstractItemView::item:selected { background: %3; color: white; }")
            .arg(Theme::background.name(), Theme::outline.name(), Theme::primary.name())
            .arg(rowHeight)
            .arg(Theme::textColor.name())
            .arg(sideInset));
    setMaxVisibleItems(rows);
    view()->setFont(font());
    // The list was made for the popup over the field, which scrolls by arrows at its ends.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The styled delegate draws the rows as the sheet says.
    setItemDelegate(new QStyledItemDelegate(this));
}

QRect DropDown::sideRect(bool start, int size) const
{
    const bool left = (layoutDirection() == Qt::RightToLeft) != start;
    const int x = left ? sideInset : width() - sideInset - size;
    return QRect(x, (height() - size) / 2, size, size);
}

QRect DropDown::iconRect() const
{
    return m_icon.isEmpty() ? QRect() : sideRect(true, leadingIconSize);
}

QRect DropDown::arrowRect() const
{
    return sideRect(false, arrowSize);
}

QRect DropDown::textRect() const
{
    const QRect arrow = arrowRect();
    const QRect icon = iconRect();
    QRect text = rect().adjusted(sideInset, 0, -sideInset, 0);
    if (layoutDirection() == Qt::RightToLeft) {
        text.setLeft(arrow.right() + 1 + gap);
        if (icon.isValid())
            text.setRight(icon.left() - 1 - gap);
    } else {
        text.setRight(arrow.left() - 1 - gap);
        if (icon.isValid())
            text.setLeft(icon.right() + 1 + gap);
    }
    return text;
}

QSize DropDown::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = metrics.horizontalAdvance(placeholderText());
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int icon = m_icon.isEmpty() ? 0 : leadingIconSize + gap;
    return QSize(2 * sideInset + icon + widest + gap + arrowSize, 48);
}

QSize DropDown::minimumSizeHint() const
{
    return QSize(2 * sideInset + arrowSize + (m_icon.isEmpty() ? 0 : leadingIconSize + gap), 48);
}

void DropDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal pen = focused ? 2 : 1;
    p.setPen(QPen(focused ? Theme::primary : Theme::outline, pen));
    p.setBrush(isEnabled() ? Theme::background : Theme::mutedSurface);
    p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), radius, radius);

    const qreal ratio = devicePixelRatioF();
    if (!m_icon.isEmpty())
        p.drawPixmap(iconRect().topLeft(), iconPixmap(m_icon, Theme::grey, leadingIconSize, ratio));
    p.drawPixmap(arrowRect().topLeft(),
                 iconPixmap(QStringLiteral("arrow_drop_down"), Theme::secondaryText, arrowSize, ratio));

    const bool hint = currentIndex() < 0;
    const QString text = hint ? placeholderText() : currentText();
    p.setFont(font());
    p.setPen(hint ? Theme::grey : Theme::textColor);
    const QRect place = textRect();
    p.drawText(place,
               Qt::AlignVCenter | Qt::AlignAbsolute |
                   (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
               p.fontMetrics().elidedText(text, Qt::ElideRight, place.width()));
}

} // namespace velto::ui
