#include "ui/ChoiceChip.h"

#include "ui/Theme.h"

#include <QPainter>

namespace velto::ui {

namespace {
constexpr int chipHeight = 32;
constexpr int chipPadding = 14;
} // namespace

ChoiceChip::ChoiceChip(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_accent(Theme::primary)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::pixelFont(14));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QSize ChoiceChip::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * chipPadding, chipHeight};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(QColor(0xE0, 0xE0, 0xE0)));
    painter.setBrush(on ? m_accent : QColor(0xF5, 0xF5, 0xF5));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(on ? QColor(Qt::white) : Theme::textColor);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2, box.height() / 2);
    }
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velto::ui
