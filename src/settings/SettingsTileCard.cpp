/*
 * Draws a clickable card with two stacked faces, the tile's content and a progress ring, of which
 * one is visible at a time. setOpening() swaps them and disables the button while the ring shows.
 * The card's height is computed from the content face alone, because its texts may wrap and so
 * depend on the width. paintEvent() draws only the background and border; the child widgets draw
 * the rest on top.
 */
#include "settings/SettingsTileCard.h"

#include "ui/BusyIndicator.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

constexpr int kRadius = 14;
constexpr int kCircle = 44;

} // namespace

// The card keeps its own copy of the entry, so entry() stays valid for as long as the card lives.
SettingsTileCard::SettingsTileCard(const SettingsTileEntry& entry, QWidget* parent)
    : QAbstractButton(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("settingsTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(entry.title);

    m_faces = new QStackedLayout(this);
    m_content = new QWidget(this);
    // Lets clicks on the labels and icon pass through to the button beneath; without it the
    // children could take the press. The progress face has the same setting.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    // The icon on a disc of the accent colour.
    row->addWidget(
        new ui::IconFigure(entry.icon, entry.accent, kCircle, ui::IconFigure::Motion::Still, m_content), 0,
        Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = ui::textLabel(entry.title, 16, QFont::Bold, m_content);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    ui::setTextColour(m_title, ui::Theme::textColor);
    texts->addWidget(m_title);
    m_subtitle = ui::textLabel(entry.subtitle, 13, QFont::Normal, m_content);
    m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    ui::setTextColour(m_subtitle, ui::Theme::secondaryText);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    // Forward reads towards the left in a right-to-left window.
    row->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), ui::Theme::grey, 24, m_content), 0,
                   Qt::AlignVCenter);
    m_faces->addWidget(m_content);

    m_progress = new QWidget(this);
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* centre = new QHBoxLayout(m_progress);
    auto* ring = new ui::BusyIndicator(m_progress, 24, entry.accent);
    ring->setStrokeWidth(3);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    m_faces->addWidget(m_progress);
}

void SettingsTileCard::setOpening(bool opening)
{
    // render() calls this for every card on each change. Without this exit, a repeated true would
    // measure the height again while the ring is showing.
    if (m_opening == opening)
        return;
    m_opening = opening;
    // The card keeps its height while it shows the ring only.
    setMinimumHeight(opening ? height() : 0);
    m_faces->setCurrentWidget(opening ? m_progress : m_content);
    // A disabled button emits no clicks from mouse or keyboard, so a tile cannot be opened twice
    // while its ring shows.
    setEnabled(!opening);
    update();
}

QSize SettingsTileCard::sizeHint() const
{
    // The height is worked out for the width that is returned, so the two halves of the hint
    // agree.
    const QSize content = m_content->sizeHint();
    return {content.width(), heightForWidth(content.width())};
}

QSize SettingsTileCard::minimumSizeHint() const
{
    // The card asks for at least 200 pixels of width and for the height its texts need when
    // wrapped to that.
    return {200, heightForWidth(200)};
}

int SettingsTileCard::heightForWidth(int width) const
{
    // If nothing in the row depends on the width, the layout has no height for a width to give and
    // the plain hint is used.
    return m_content->layout()->hasHeightForWidth() ? m_content->layout()->heightForWidth(width)
                                                    : m_content->sizeHint().height();
}

void SettingsTileCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The uneven bottom inset leaves room for the shadow. In a card 100 high the box ends at 98
    // and the shadow, moved down 1.5, at 99.5, still inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    // A soft edge under the card, then the card.
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1.5), kRadius, kRadius);
    p.fillPath(shadow, ui::Theme::shade(18));
    QPainterPath card;
    card.addRoundedRect(box, kRadius, kRadius);
    // A held press changes the fill and keyboard focus changes the border to a tint of the accent,
    // so both can show at once.
    p.fillPath(card, isDown() ? ui::Theme::pressedSurface : ui::Theme::background);
    p.setPen(QPen(hasFocus() ? ui::Theme::tint(m_entry.accent, 160) : ui::Theme::divider, 1));
    p.drawPath(card);
}

} // namespace velto::settings
