/*
 * A tool button that pops up a menu of columns and reports the chosen key through columnChosen.
 * Each action carries its column's key as data, which keys() and choose() read back, so the menu
 * is the only store of the columns. The button itself remembers no choice.
 */
#include "installments/SearchColumnMenu.h"

#include "installments/InstallmentSearchKeys.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAction>
#include <QMenu>

namespace velto::installments {

QList<SearchColumnMenu::Column> SearchColumnMenu::searchKeyColumns()
{
    QList<Column> columns;
    for (const SearchKeyEntry& entry : searchKeyEntries())
        columns.append({entry.key, entry.menuText});
    return columns;
}

SearchColumnMenu::SearchColumnMenu(const QList<Column>& columns, QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("searchColumnMenu"));
    setIcon(ui::icon(QStringLiteral("manage_search"), ui::Theme::primary, 26));
    setIconSize(QSize(26, 26));
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    ui::makeBare(this);
    m_menu = new QMenu(this);
    m_menu->setFont(ui::Theme::pixelFont(15));
    for (const Column& column : columns) {
        QAction* action = m_menu->addAction(column.menuText);
        action->setData(column.key);
        // The key is captured by value because the caller's column list need not outlive the
        // constructor.
        connect(action, &QAction::triggered, this, [this, key = column.key] {
            ui::hapticTap();
            Q_EMIT columnChosen(key);
        });
    }
    // Opened by hand rather than as the button's own menu, which would draw an arrow over the icon.
    connect(this, &QToolButton::clicked, this, [this] {
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        m_menu->setLayoutDirection(layoutDirection());
        // Right to left, the menu's right edge meets the button's: with a button 44 wide and a
        // menu 200 wide, x is 43 - 200 = -157.
        const QPoint corner =
            rightToLeft ? rect().bottomRight() - QPoint(m_menu->sizeHint().width(), 0) : rect().bottomLeft();
        m_menu->popup(mapToGlobal(corner));
    });
}

QStringList SearchColumnMenu::keys() const
{
    QStringList out;
    for (const QAction* action : m_menu->actions())
        out.append(action->data().toString());
    return out;
}

QStringList SearchColumnMenu::texts() const
{
    QStringList out;
    for (const QAction* action : m_menu->actions())
        out.append(action->text());
    return out;
}

void SearchColumnMenu::choose(const QString& key)
{
    // Triggering the action takes the same path as a click, signal included. An unknown key does
    // nothing.
    for (QAction* action : m_menu->actions())
        if (action->data().toString() == key)
            action->trigger();
}

} // namespace velto::installments
