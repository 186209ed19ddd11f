/*
 * Draws one navigation row by hand and reports taps and hovering through signals. The row doesn't
 * decide its own look: its owner answers those signals by calling setState(), which repaints and,
 * when the selection changed, runs an animation. That animation feeds showSelection(), whose value
 * between 0 and 1 drives the fill, the start bar, the end dot and the shadow together. The text
 * cutter defined here serves the row's label and can be called on its own.
 */
#include "common/views/SideNavItem.h"

#include "common/AppContext.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto {

// Lays the text out line by line to find where the last permitted line begins, then elides
// everything from there to one line's width. Text that fits is returned unchanged, without
// inserted breaks; a width or line count of zero or less gives an empty string.
QString elideToLines(const QString& text, const QFont& font, int width, int lines)
{
    if (width <= 0 || lines <= 0)
        return QString();
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int kept = 0; // characters on the lines before the last one shown
    int count = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Reaching this with the permitted lines already counted proves there is text left over.
        if (count == lines) {
            more = true;
            break;
        }
        // With two lines permitted and a first line of 10 characters, this stores 10; the second
        // line leaves it alone, so the tail starts at character 10. With one line it stays 0 and
        // the whole text is elided.
        if (++count < lines)
            kept = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (!more)
        return text;
    // The lines are given as laid out here, so a label shows the same breaks; the last one takes
    // the rest of the text, cut with an ellipsis.
    const QString rest = QFontMetrics(font).elidedText(text.mid(kept).trimmed(), Qt::ElideRight, width);
    const QString before = text.left(kept).trimmed();
    return before.isEmpty() ? rest : before + QLatin1Char('\n') + rest;
}

SideNavItem::SideNavItem(SideNavDestination destination, QWidget* parent)
    : QWidget(parent), m_destination(std::move(destination)), m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    setAttribute(Qt::WA_Hover);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setOffset(0, 6);
    m_shadow->setBlurRadius(14);
    setGraphicsEffect(m_shadow);
    // Puts the row in its unselected state, with the shadow off, before any animation has run.
    showSelection(0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { showSelection(v.toReal()); });
}

void SideNavItem::showSelection(qreal selection)
{
    m_selection = selection;
    // The shadow's opacity follows the selection: halfway through it is 32 of 255, and at the end
    // 64. At zero the effect is switched off altogether.
    m_shadow->setColor(ui::Theme::tint(ui::Theme::navyAccent, int(std::lround(64 * selection))));
    m_shadow->setEnabled(selection > 0);
    update();
}

void SideNavItem::setState(bool selected, bool hovered)
{
    const bool selectionChanged = selected != m_selected;
    // Owners may call this for every row on each refresh; an unchanged pair returns here and
    // leaves a running animation undisturbed.
    if (!selectionChanged && hovered == m_hovered)
        return;
    // A new selection animates; a hover change alone is immediate.
    m_duration = selectionChanged ? 180 : 0;
    m_selected = selected;
    m_hovered = hovered;
    if (selectionChanged) {
        m_animation->stop();
        // Starts from the value now shown, so reversing a half-finished change doesn't make the
        // row jump.
        m_animation->setStartValue(m_selection);
        m_animation->setEndValue(selected ? 1.0 : 0.0);
        m_animation->setDuration(m_duration);
        m_animation->start();
    }
    update();
}

void SideNavItem::enterEvent(QEnterEvent*)
{
    // Only reported: the hover look changes when the owner passes it back through setState().
    Q_EMIT hoverChanged(true);
}

void SideNavItem::leaveEvent(QEvent*)
{
    Q_EMIT hoverChanged(false);
}

void SideNavItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the row cancels the tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void SideNavItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_selection;
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -1);

    QColor fill = m_hovered ? ui::Theme::slateSurface : ui::Theme::tint(ui::Theme::white, 0);
    // Blends all four channels from the resting fill towards opaque navy. An unhovered row starts
    // fully transparent, so at s = 0.5 its alpha is 0.5.
    fill = QColor::fromRgbF(fill.redF() + (ui::Theme::navyAccent.redF() - fill.redF()) * float(s),
                            fill.greenF() + (ui::Theme::navyAccent.greenF() - fill.greenF()) * float(s),
                            fill.blueF() + (ui::Theme::navyAccent.blueF() - fill.blueF()) * float(s),
                            fill.alphaF() + (1.0f - fill.alphaF()) * float(s));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 14, 14);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Turns a distance from the reading start into a left edge. The item's width is needed because
    // right-to-left rows measure back from the right edge.
    const auto fromStart = [&](qreal offset, qreal w) {
        return rtl ? box.right() - offset - w : box.left() + offset;
    };

    // Start bar, grows to 26 pixels when selected.
    const qreal barHeight = 26 * s;
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(fromStart(14, 4), box.center().y() - barHeight / 2, 4, barHeight), 2, 2);

    // Icon and text colours follow the selected flag, so they switch at once while the fill is
    // still blending.
    const QColor iconColor =
        m_selected ? ui::Theme::white : (m_hovered ? ui::Theme::navyAccent : ui::Theme::slateMuted);
    QPixmap glyph = ui::iconPixmap(m_destination.icon, iconColor, 22, devicePixelRatioF());
    if (m_destination.mirrorInRtl && rtl)
        glyph = glyph.transformed(QTransform().scale(-1, 1));
    p.drawPixmap(QRectF(fromStart(14 + 4 + 12, 22), box.center().y() - 11, 22, 22), glyph, glyph.rect());

    const qreal labelStart = 14 + 4 + 12 + 22 + 14;
    // The label starts at 66 and leaves 28 at the end for the dot and its margins: a row 268 wide
    // gives it 174.
    const qreal labelWidth = box.width() - labelStart - 14 - 6 - 8;
    QFont font = ui::Theme::font(15, m_selected ? QFont::Bold : QFont::DemiBold);
    p.setFont(font);
    p.setPen(m_selected ? ui::Theme::white : (m_hovered ? ui::Theme::navyAccent : ui::Theme::slateText));
    const QRectF labelRect(fromStart(labelStart, labelWidth), box.top(), labelWidth, box.height());
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextWordWrap,
               elideToLines(m_destination.label, font, int(labelWidth), 2));

    // The opacity is not restored, so anything painted after the dot would fade with it.
    if (s > 0) {
        p.setOpacity(s);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(fromStart(box.width() - 14 - 6, 6), box.center().y() - 3, 6, 6));
    }
}

} // namespace velto
