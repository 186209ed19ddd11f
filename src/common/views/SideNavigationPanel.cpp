/*
 * Builds a fixed-width column with a photo and name on top, a scrolling list of destinations and a
 * footer, then keeps it in step with a state object. Every change of that state, and every new
 * selected index, goes through render(), which pushes the current values into the widgets. Taps go
 * the other way: the panel emits the index and leaves its own selection alone, so the owner must
 * call setSelectedIndex() to move the highlight.
 */
#include "common/views/SideNavigationPanel.h"

#include "common/AppContext.h"
#include "common/views/SideNavAvatar.h"
#include "common/views/SideNavItem.h"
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

namespace velto {

SideNavigationPanel::SideNavigationPanel(AppContext& context, int selectedIndex,
                                         QList<SideNavDestination> items, QWidget* parent)
    : QWidget(parent), m_state(new SideNavigationState(context, this)), m_selected(selectedIndex)
{
    setObjectName(QStringLiteral("SideNavigationPanel"));
    setFixedWidth(panelWidth);
    // The shadow falls on the side facing the content. The layout direction is read only here, so
    // it has to be in force before the panel is built.
    ui::dropShadow(this, 10, 10, 0)->setOffset(layoutDirection() == Qt::RightToLeft ? -4 : 4, 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 0);
    column->setSpacing(0);
    auto* avatar = new SideNavAvatar(this);
    m_avatar = avatar;
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    // The avatar widget already leaves 10 pixels below its circle, so adding 6 makes the visible
    // gap 16.
    column->addSpacing(16 - 10);
    m_name = new QLabel(QStringLiteral("..."), this);
    m_name->setObjectName(QStringLiteral("sideNavName"));
    m_name->setFont(ui::Theme::font(18, QFont::Bold));
    ui::setTextColour(m_name, ui::Theme::navy);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    // Caps the label at two lines, matching the two-line cut made in render().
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
    auto* list = new QWidget;
    ui::setSurface(list, ui::Theme::background);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(16, 0, 16, 0);
    listLayout->setSpacing(8);
    // A destination's position in the list is its identity: the same index goes into the signals,
    // the hover state and the object name, so reordering the list changes what the owner receives.
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new SideNavItem(items[i], list);
        item->setObjectName(QStringLiteral("nav_item_%1").arg(i));
        connect(item, &SideNavItem::tapped, this, [this, i] { Q_EMIT selected(i); });
        // The row's hover goes to the state rather than back to the row; render() then reads a
        // single hovered index for the whole list.
        connect(item, &SideNavItem::hoverChanged, this,
                [this, i](bool entered) { m_state->hover(i, entered); });
        listLayout->addWidget(item);
        m_items.append(item);
    }
    // Keeps the rows together at the top when the list is shorter than the space.
    listLayout->addStretch();
    // The scroll area takes ownership of the list, which was created without a parent.
    scroll->setWidget(list);
    // The only stretching part of the column, so a long list scrolls and the footer stays at the
    // bottom.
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
    m_version->hide();
    footer->addWidget(m_version, 0, Qt::AlignHCenter);
    column->addLayout(footer);

    // Connected and rendered before start(), so a change signalled while the state is starting
    // isn't missed and the panel already has its first contents.
    connect(m_state, &SideNavigationState::changed, this, &SideNavigationPanel::render);
    render();
    m_state->start();
}

// Doesn't emit selected(), so an owner can call it from that signal's handler without a loop. An
// index that matches no row, such as -1, leaves all rows unselected.
void SideNavigationPanel::setSelectedIndex(int index)
{
    m_selected = index;
    render();
}

void SideNavigationPanel::render()
{
    // Each row gets both flags, so the previously selected row is cleared in the same pass.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setState(i == m_selected, i == m_state->hoveredIndex());
    const QString name = m_state->name().value_or(QStringLiteral("..."));
    // The width is the panel's 300 less the label's two margins of 20. The tooltip keeps the full
    // name when this shortens it.
    m_name->setText(elideToLines(name, m_name->font(), panelWidth - 40, 2));
    m_name->setToolTip(name);
    m_avatar->setPhoto(m_state->photo());
    const QString version = m_state->versionText();
    m_version->setText(QStringLiteral("V ") + version);
    // An empty version hides the chip, which would otherwise show a bare prefix.
    m_version->setVisible(!version.isEmpty());
}

void SideNavigationPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

// --- item ---

} // namespace velto
