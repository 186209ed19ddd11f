/*
 * Builds the side panel and paints its avatar and items. SideNavigationState supplies the name,
 * photo, version and hovered index, and its changed signal leads to render(), which writes them
 * all into the widgets. Items report taps and hovering upwards and keep no decision of their own:
 * a tap leaves the panel as selected(), and the mark moves when the owner calls
 * setSelectedIndex(). Each item then animates its own change of selection.
 */
#include "app/shell/SideNavigationPanel.h"

#include "app/shell/ShellTabs.h"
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
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {


QList<SideNavDestination> shellDestinations()
{
    // Matched to shellTabs() by index; the two lists must keep the same order and length.
    static const char* icons[] = {"home", "receipt_long", "payments", "people", "more_horiz"};
    QList<SideNavDestination> out;
    for (int i = 0; i < shellTabs().size(); ++i)
        out.append({QString::fromLatin1(icons[i]), shellTabs()[i].label, shellTabs()[i].mirrorInRtl});
    return out;
}

// The round photo with its white rim, or the people icon on light grey.
class Avatar : public QWidget
{
public:
    // The circle is 105 wide; the extra 16 leaves room around it for the soft shadow.
    explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(105 + 16, 105 + 16); }
    void setPhoto(const std::optional<QByteArray>& bytes)
    {
        // Cleared first, so that missing or undecodable bytes leave a null pixmap and the icon is
        // painted instead of the previous photo.
        m_photo = QPixmap();
        if (bytes)
            m_photo.loadFromData(*bytes);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF outer(8, 6, 105, 105);
        // Five faint circles, each a pixel larger all round and shifted down by 3, add up to a
        // shadow that thins outwards. The largest ends at 6 + 105 + 3 + 4 = 118, within the height
        // of 121.
        for (int i = 0; i < 5; ++i) {
            QColor c = ui::Theme::navyAccent;
            c.setAlphaF(0.03f);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(outer.translated(0, 3).adjusted(-i, -i, i, i));
        }
        p.setBrush(Qt::white);
        p.drawEllipse(outer);
        // The 4 pixels left free show the white circle below as a rim.
        const QRectF inner = outer.adjusted(4, 4, -4, -4);
        QPainterPath clip;
        clip.addEllipse(inner);
        if (!m_photo.isNull()) {
            p.setClipPath(clip);
            const QPixmap scaled = m_photo.scaled(inner.size().toSize() * devicePixelRatioF(),
                                                  Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawPixmap(inner, scaled, QRectF(QPointF(0, 0), scaled.size()));
            return;
        }
        p.setBrush(ui::Theme::lightGrey);
        p.drawEllipse(inner);
        const QPixmap glyph = ui::iconPixmap(QStringLiteral("people"), ui::Theme::navyAccent, 50, devicePixelRatioF());
        p.drawPixmap(QRectF(inner.center().x() - 25, inner.center().y() - 25, 50, 50), glyph, glyph.rect());
    }

private:
    QPixmap m_photo;
};

} // namespace

SideNavigationPanel::SideNavigationPanel(AppContext& context, int selectedIndex, QWidget* parent)
    : SideNavigationPanel(context, selectedIndex, shellDestinations(), parent)
{}

SideNavigationPanel::SideNavigationPanel(AppContext& context, int selectedIndex,
                                         QList<SideNavDestination> items, QWidget* parent)
    : QWidget(parent), m_state(new SideNavigationState(context, this)), m_selected(selectedIndex)
{
    setObjectName(QStringLiteral("SideNavigationPanel"));
    setFixedWidth(panelWidth);
    // The panel stands at the start of the row, so the shadow is moved towards the content: left
    // in a right-to-left layout, right otherwise. The direction is read once, here.
    ui::dropShadow(this, 10, 10, 0)->setOffset(layoutDirection() == Qt::RightToLeft ? -4 : 4, 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 0);
    column->setSpacing(0);
    auto* avatar = new Avatar(this);
    m_avatar = avatar;
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    // The avatar already leaves 121 - 6 - 105 = 10 pixels under its circle, so 6 more make a
    // visible gap of 16.
    column->addSpacing(16 - 10);
    m_name = new QLabel(QStringLiteral("..."), this);
    m_name->setObjectName(QStringLiteral("sideNavName"));
    m_name->setFont(ui::Theme::font(18, QFont::Bold));
    ui::setTextColour(m_name, ui::Theme::navy);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    // Room for two lines and a little spare: a line spacing of 24 gives 52. A longer name is cut
    // off, so it cannot push the list down.
    m_name->setMaximumHeight(QFontMetrics(m_name->font()).lineSpacing() * 2 + 4);
    m_name->setContentsMargins(20, 0, 20, 0);
    column->addWidget(m_name);
    column->addSpacing(40);

    QFrame* divider = ui::horizontalDivider(this);
    ui::setSurface(divider, ui::Theme::slateLine);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(20, 0, 20, 0);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);
    column->addSpacing(20);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; setWidget() below gives it to the scroll area.
    auto* list = new QWidget;
    ui::setSurface(list, ui::Theme::background);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(16, 0, 16, 0);
    listLayout->setSpacing(8);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new SideNavItem(items[i], list);
        item->setObjectName(QStringLiteral("nav_item_%1").arg(i));
        // The index is captured by value and is the item's place in the list given to the
        // constructor, which is what the owner receives.
        connect(item, &SideNavItem::tapped, this, [this, i] { Q_EMIT selected(i); });
        // Hovering takes the way through the state, and render() reads it back as hoveredIndex(),
        // so one index decides which item is highlighted.
        connect(item, &SideNavItem::hoverChanged, this,
                [this, i](bool entered) { m_state->hover(i, entered); });
        listLayout->addWidget(item);
        m_items.append(item);
    }
    // Takes the spare height, so the items stay together at the top.
    listLayout->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(24, 24, 24, 24);
    footer->setSpacing(8);
    auto* credit = new QLabel(context.settings.creditLine, this);
    credit->setObjectName(QStringLiteral("sideNavCredit"));
    credit->setFont(ui::Theme::font(13, QFont::Medium));
    ui::setTextColour(credit, ui::Theme::slateMuted);
    credit->setAlignment(Qt::AlignCenter);
    credit->setWordWrap(true);
    footer->addWidget(credit);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("sideNavVersion"));
    QFont chip = ui::Theme::font(10, QFont::DemiBold);
    chip.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_version->setFont(chip);
    ui::makeChip(m_version, ui::Theme::slateSurface, ui::Theme::slateText, ui::Theme::slateBorder, 10);
    // Hidden until render() finds a version to show.
    m_version->hide();
    footer->addWidget(m_version, 0, Qt::AlignHCenter);
    column->addLayout(footer);

    connect(m_state, &SideNavigationState::changed, this, &SideNavigationPanel::render);
    // Fills in the placeholders at once. The signal is connected before start(), so a change
    // reported during that call is not missed.
    render();
    m_state->start();
}

void SideNavigationPanel::setSelectedIndex(int index)
{
    m_selected = index;
    render();
}

void SideNavigationPanel::render()
{
    // Every item is told its state each time; setState() returns early for those that did not
    // change.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setState(i == m_selected, i == m_state->hoveredIndex());
    m_name->setText(m_state->name().value_or(QStringLiteral("...")));
    // The constructor put an Avatar into m_avatar, which the cast relies on.
    static_cast<Avatar*>(m_avatar)->setPhoto(m_state->photo());
    const QString version = m_state->versionText();
    m_version->setText(QStringLiteral("V ") + version);
    // Without a version the label would show a bare "V", so it is hidden.
    m_version->setVisible(!version.isEmpty());
}

void SideNavigationPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

// --- item ---

SideNavItem::SideNavItem(SideNavDestination destination, QWidget* parent)
    : QWidget(parent), m_destination(std::move(destination)), m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    setAttribute(Qt::WA_Hover);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // m_selection runs between 0 and 1 and is what paintEvent() blends by, while m_selected
    // changes at once.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_selection = v.toReal();
        update();
    });
}

void SideNavItem::setState(bool selected, bool hovered)
{
    const bool selectionChanged = selected != m_selected;
    // render() calls this for unchanged items too; returning here avoids needless repaints and
    // leaves a running animation alone.
    if (!selectionChanged && hovered == m_hovered)
        return;
    // A new selection animates; a hover change alone is immediate.
    m_duration = selectionChanged ? 180 : 0;
    m_selected = selected;
    m_hovered = hovered;
    if (selectionChanged) {
        m_animation->stop();
        // Starts from the value reached so far, so a reversal does not jump: an item deselected at
        // 0.4 goes from 0.4 back to 0.
        m_animation->setStartValue(m_selection);
        m_animation->setEndValue(selected ? 1.0 : 0.0);
        m_animation->setDuration(m_duration);
        m_animation->start();
    }
    update();
}

void SideNavItem::enterEvent(QEnterEvent*)
{
    // Only reported; m_hovered changes when the panel calls setState().
    Q_EMIT hoverChanged(true);
}

void SideNavItem::leaveEvent(QEvent*)
{
    Q_EMIT hoverChanged(false);
}

void SideNavItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the item and released outside does not count as a tap.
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
    // Each channel moves from the resting or hover colour towards navyAccent by s: from 0.2 to 0.8
    // at s = 0.5 gives 0.5. Alpha moves towards 1, so a selected item is opaque.
    fill = QColor::fromRgbF(fill.redF() + (ui::Theme::navyAccent.redF() - fill.redF()) * float(s),
                            fill.greenF() + (ui::Theme::navyAccent.greenF() - fill.greenF()) * float(s),
                            fill.blueF() + (ui::Theme::navyAccent.blueF() - fill.blueF()) * float(s),
                            fill.alphaF() + (1.0f - fill.alphaF()) * float(s));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 14, 14);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Turns a distance from the leading edge into an x position, so one set of offsets serves both
    // directions. In a right-to-left box whose right edge is 240, offset 14 and width 4 give 222.
    const auto fromStart = [&](qreal offset, qreal w) {
        return rtl ? box.right() - offset - w : box.left() + offset;
    };

    // Start bar, grows to 26 pixels when selected.
    const qreal barHeight = 26 * s;
    p.setBrush(Qt::white);
    // Centred on the item, so it grows up and down alike: half way through it is 13 high.
    p.drawRoundedRect(QRectF(fromStart(14, 4), box.center().y() - barHeight / 2, 4, barHeight), 2, 2);

    // Follows m_selected and not s, so icon and text change colour at once while the fill is still
    // blending.
    const QColor iconColor =
        m_selected ? ui::Theme::white : (m_hovered ? ui::Theme::navyAccent : ui::Theme::slateMuted);
    QPixmap glyph = ui::iconPixmap(m_destination.icon, iconColor, 22, devicePixelRatioF());
    // Only glyphs marked for it are flipped, and only in a right-to-left layout.
    if (m_destination.mirrorInRtl && rtl)
        glyph = glyph.transformed(QTransform().scale(-1, 1));
    p.drawPixmap(QRectF(fromStart(14 + 4 + 12, 22), box.center().y() - 11, 22, 22), glyph, glyph.rect());

    // Bar inset 14, bar 4, gap 12, icon 22 and gap 14 put the label 66 pixels from the leading
    // edge.
    const qreal labelStart = 14 + 4 + 12 + 22 + 14;
    // Keeps 14 + 6 + 8 free at the far end for the margin, the dot and a gap. A box of 268 leaves
    // 268 - 66 - 28 = 174 for the label.
    const qreal labelWidth = box.width() - labelStart - 14 - 6 - 8;
    QFont font = ui::Theme::font(15, m_selected ? QFont::Bold : QFont::DemiBold);
    p.setFont(font);
    p.setPen(m_selected ? ui::Theme::white : (m_hovered ? ui::Theme::navyAccent : ui::Theme::slateText));
    const QRectF labelRect(fromStart(labelStart, labelWidth), box.top(), labelWidth, box.height());
    // The text may wrap, so it is shortened to twice the width, about two lines: 348 for a label
    // width of 174.
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextWordWrap,
               QFontMetrics(font).elidedText(m_destination.label, Qt::ElideRight, int(labelWidth * 2)));

    if (s > 0) {
        p.setOpacity(s);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // The dot stands 14 pixels from the far end, in the space the label width left free, and
        // fades with the selection.
        p.drawEllipse(QRectF(fromStart(box.width() - 14 - 6, 6), box.center().y() - 3, 6, 6));
    }
}

} // namespace velto::app
