#pragma once

#include <QHash>
#include <QList>

class QWidget;

namespace velto::app {

// Keeps where each screen of the shell's content area was scrolled to, while the shell lives. The
// shell builds a screen anew each time its tab comes back; only its scroll positions return.
class ShellPageStorage
{
public:
    // Remembers the positions of the scroll areas inside `screen` under `key`.
    void save(int key, const QWidget* screen);
    // Puts the scroll areas inside `screen` back where they stood under `key`. A screen whose rows
    // arrive later gets its position as soon as its content is long enough, unless the merchant
    // has scrolled it first.
    void restore(int key, QWidget* screen) const;

private:
    // Vertical and horizontal position of each scroll area, in the order they stand in the screen.
    QHash<int, QList<QPair<int, int>>> m_positions;
};

} // namespace velto::app
