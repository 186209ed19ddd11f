/*
 * Records scroll positions by screen key and applies them to a newly built screen. Areas are
 * matched by their place in the search result, so a rebuilt screen must create them in the same
 * order.
 */
#include "app/shell/ShellPageStorage.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace velto::app {

namespace {

QList<QAbstractScrollArea*> scrollAreasOf(const QWidget* screen)
{
    return screen ? screen->findChildren<QAbstractScrollArea*>() : QList<QAbstractScrollArea*>();
}

// Moves `bar` to `target` now and each time its range grows, until it gets there or the merchant
// moves it.
void bringBack(QScrollBar* bar, int target)
{
    if (target <= 0)
        return;
    // setValue() stops at the present range: with a target of 300 and a maximum of 120 the bar
    // stands at 120, and it is tried again when the range changes.
    bar->setValue(target);
    if (bar->value() == target)
        return;
    auto* follow = new QObject(bar);
    const auto stop = [bar, follow] {
        QObject::disconnect(bar, nullptr, follow, nullptr);
        // Deleted later, because this can run inside a slot that has the object as its context.
        follow->deleteLater();
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, follow, [bar, target, stop] {
        bar->setValue(target);
        if (bar->value() == target)
            stop();
    });
    // Emitted for the user's scrolling but not for setValue(), so the moves made here do not end
    // the following.
    QObject::connect(bar, &QScrollBar::actionTriggered, follow, stop);
}

} // namespace

void ShellPageStorage::save(int key, const QWidget* screen)
{
    QList<QPair<int, int>> positions;
    for (const QAbstractScrollArea* area : scrollAreasOf(screen))
        positions.append({area->verticalScrollBar()->value(), area->horizontalScrollBar()->value()});
    m_positions.insert(key, positions);
}

void ShellPageStorage::restore(int key, QWidget* screen) const
{
    const QList<QPair<int, int>> positions = m_positions.value(key);
    const QList<QAbstractScrollArea*> areas = scrollAreasOf(screen);
    // If the number of areas has changed, the surplus on either side is ignored.
    for (int i = 0; i < areas.size() && i < positions.size(); ++i) {
        bringBack(areas[i]->verticalScrollBar(), positions[i].first);
        bringBack(areas[i]->horizontalScrollBar(), positions[i].second);
    }
}

} // namespace velto::app
