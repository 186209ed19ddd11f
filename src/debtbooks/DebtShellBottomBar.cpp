/*
 * Builds one button per tab and keeps the buttons in the order of the tabs, so one index names a
 * tab, its button and the highlight. A click moves the highlight and then reports the index; the
 * owner of the bar decides which screen follows.
 */
#include "debtbooks/DebtShellBottomBar.h"

#include "ui/CrossFade.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QToolButton>

namespace velto::debtbooks {

DebtShellBottomBar::DebtShellBottomBar(const QList<DebtShellTab>& tabs, int selected, QWidget* parent)
    : QWidget(parent), m_tabs(tabs), m_selected(selected)
{
    setObjectName(QStringLiteral("debtShellBottomBar"));
    setFixedHeight(68);
    ui::setSurface(this, ui::Theme::background, 0, ui::Theme::divider);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    for (int i = 0; i < m_tabs.size(); ++i) {
        auto* item = new QToolButton(this);
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        item->setText(m_tabs.at(i).label);
        item->setIconSize(QSize(24, 24));
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        item->setCursor(Qt::PointingHandCursor);
        item->setAutoRaise(true);
        // Emitted on a press of the chosen tab too, which DebtShellState::select then turns down.
        // When the owner answers with setSelected for the same index, the indices already match
        // and no second fade starts.
        connect(item, &QToolButton::clicked, this, [this, i] {
            setSelected(i);
            emit tabSelected(i);
        });
        row->addWidget(item, 1);
        m_items.append(item);
    }
    // The member already holds this index, so the call styles the new buttons without a fade.
    setSelected(selected);
}

void DebtShellBottomBar::setSelected(int index)
{
    // The highlight moves from one entry to the other in a quarter of a second.
    if (index != m_selected)
        ui::crossFade(this, 250);
    m_selected = index;
    for (int i = 0; i < m_items.size(); ++i) {
        const bool on = i == index;
        const QColor colour = on ? ui::Theme::primary : ui::Theme::secondaryText;
        QToolButton* item = m_items.at(i);
        item->setIcon(ui::icon(m_tabs.at(i).icon, colour, 24));
        item->setFont(ui::Theme::pixelFont(13, on ? QFont::Bold : QFont::Normal));
        QPalette palette = item->palette();
        palette.setColor(QPalette::ButtonText, colour);
        palette.setColor(QPalette::WindowText, colour);
        item->setPalette(palette);
        ui::setSurface(item, on ? ui::Theme::tealMist : ui::Theme::background, 14);
    }
}

} // namespace velto::debtbooks
