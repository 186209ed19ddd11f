// Compiled with a logic layer's include path; must not build.
#include <QtWidgets/QWidget>

int probe()
{
    return sizeof(QWidget) > 0 ? 1 : 0;
}
