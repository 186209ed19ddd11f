#include "ui/ClampedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace velto::ui {

ClampedLabel::ClampedLabel(int maximumLines, QWidget* parent)
    : QWidget(parent), m_maximumLines(qMax(1, maximumLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ClampedLabel::setColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void ClampedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QStringList ClampedLabel::linesAt(int width, bool* elided) const
{
    if (elided)
        *elided = false;
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maximumLines - 1) {
            // The last line allowed: whatever is left, cut to the width when it is longer.
            const QString rest = m_text.mid(line.textStart()).simplified();
            const QString cut = fm.elidedText(rest, Qt::ElideRight, width);
            if (elided)
                *elided = cut != rest;
            lines.append(cut);
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

bool ClampedLabel::isElided() const
{
    bool elided = false;
    linesAt(width(), &elided);
    return elided;
}

int ClampedLabel::heightForWidth(int width) const
{
    const int lines = qMax(1, int(linesAt(width).size()));
    return QFontMetrics(font()).lineSpacing() * lines;
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text), fm.lineSpacing()};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    const QStringList lines = linesAt(width());
    const int lineHeight = fm.lineSpacing();
    // The block of lines stands in the middle of the height the layout gave.
    int y = qMax(0, (height() - lineHeight * int(lines.size())) / 2);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), m_alignment | Qt::AlignVCenter);
    for (const QString& line : lines) {
        p.drawText(QRect(0, y, width(), lineHeight), int(align) | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void ClampedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
}

} // namespace velto::ui
