#pragma once

#include <QWidget>

#include <functional>

namespace velto::app {

// Holds the application's frame and can build it anew in place: everything below is disposed and
// created again, while what lives outside the widget tree (the backend client, the preference
// store) stays.
class AppRestarter : public QWidget
{
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget*(QWidget* parent)>;

    explicit AppRestarter(ChildFactory makeChild, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // Counts the builds; the "key" that a restart replaces.
    int generation() const { return m_generation; }

    // Replaces the child by a new one. Safe to call from inside the child: the old child is
    // deleted once control is back in the event loop.
    void restart();

    // The nearest restarter above `widget`, or null.
    static AppRestarter* of(const QWidget* widget);

private:
    void build();

    ChildFactory m_makeChild;
    QWidget* m_child = nullptr;
    int m_generation = 0;
};

// Rebuilds the whole application from any widget inside it; does nothing without a restarter
// above `context`.
void restartApp(const QWidget* context);

} // namespace velto::app
