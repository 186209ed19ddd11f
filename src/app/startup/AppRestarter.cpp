/*
 * Keeps one child widget made by a stored factory and swaps it for a fresh one on request.
 */
#include "app/startup/AppRestarter.h"

#include <QVBoxLayout>

namespace velto::app {

AppRestarter::AppRestarter(ChildFactory makeChild, QWidget* parent)
    : QWidget(parent), m_makeChild(std::move(makeChild))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void AppRestarter::build()
{
    ++m_generation;
    m_child = m_makeChild(this);
    layout()->addWidget(m_child);
}

void AppRestarter::restart()
{
    // Deletion is deferred, so the old child is hidden and taken out of the layout now; otherwise
    // both would share the space until it goes.
    if (m_child) {
        m_child->hide();
        layout()->removeWidget(m_child);
        m_child->deleteLater();
        m_child = nullptr;
    }
    build();
}

AppRestarter* AppRestarter::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* restarter = qobject_cast<AppRestarter*>(w))
            return restarter;
    }
    // Tried last, so a restarter nested in another yields the outer one.
    if (auto* self = qobject_cast<AppRestarter*>(const_cast<QWidget*>(widget)))
        return self;
    return nullptr;
}

void restartApp(const QWidget* context)
{
    if (AppRestarter* restarter = AppRestarter::of(context))
        restarter->restart();
}

} // namespace velto::app
