/*
 * Draws wrapped text in a limited number of lines and shortens the last one when more text
 * remains. shownLines() does the layout for a given width, and the height, the clamped test and
 * the painting all go through it, so they agree on the lines. Nothing is cached: each call lays
 * the text out again with the current font and direction.
 */
#include "common/views/LineClampedLabel.h"

#include "ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace velto::views {

// At least one line is kept, because the limit test in shownLines() could not match a limit of 0
// and the text would run on unclamped.
LineClampedLabel::LineClampedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maxLines(std::max(1, maxLines))
{
    setFont(ui::Theme::pixelFont(14));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineClampedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // New text may need another number of lines, so the layout must ask for the height again;
    // centring moves the lines without changing their number and only needs a repaint.
    updateGeometry();
    update();
}

void LineClampedLabel::setCentred(bool centred)
{
    m_centred = centred;
    update();
}

QStringList LineClampedLabel::shownLines(int width, bool* clamped) const
{
    QStringList lines;
    if (clamped)
        *clamped = false;
    if (width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    // A word wider than the label is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, since it decides how much text
        // the line takes.
        line.setLineWidth(width);
        // With a limit of 2, the first line is wrapped normally and the second gets everything
        // from its start onwards. simplified() turns line breaks into blanks so that the rest fits
        // on one line, and a difference after eliding means text was cut.
        if (lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, elided when it does not fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            const QString cut = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
            if (clamped)
                *clamped = cut != rest;
            lines.append(cut);
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

bool LineClampedLabel::isClamped() const
{
    bool clamped = false;
    shownLines(width(), &clamped);
    return clamped;
}

int LineClampedLabel::heightForWidth(int width) const
{
    // A width of 0 or less yields no lines, yet the label still asks for the height of one.
    const int count = std::max<qsizetype>(1, shownLines(width).size());
    return count * QFontMetrics(font()).lineSpacing();
}

QSize LineClampedLabel::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(m_text);
    // Short text asks for its natural width; longer text stops at 400 pixels and grows in height
    // instead.
    const int w = std::min(natural, 400);
    return {w, heightForWidth(std::max(w, 1))};
}

QSize LineClampedLabel::minimumSizeHint() const
{
    return {40, QFontMetrics(font()).lineSpacing()};
}

void LineClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ui::Theme::textColor);
    const int spacing = QFontMetrics(font()).lineSpacing();
    const Qt::Alignment side = m_centred                              ? Qt::AlignHCenter
                               : layoutDirection() == Qt::RightToLeft ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
    // AlignAbsolute keeps the side chosen above; without it Qt may swap left and right again for
    // right-to-left text.
    const Qt::Alignment align = Qt::AlignTop | Qt::AlignAbsolute | side;
    int y = 0;
    for (const QString& line : shownLines(width())) {
        p.drawText(QRect(0, y, width(), spacing), align, line);
        y += spacing;
    }
}

} // namespace velto::views
