// The application as it starts (the same entry as its own main), reporting the first paint of its
// start screen: the first page the root application shows.

#include "FirstPaint.h"
#include "app/startup/AppBootstrap.h"

namespace {

bool isStartScreen(const QWidget* widget)
{
    if (!widget->inherits("velto::ui::Page"))
        return false;
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (w->objectName() == QLatin1String("rootApp"))
            return true;
    return false;
}

void watchFirstPaint()
{
    new velto::bench::FirstPaintWatch(&isStartScreen);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)

int main(int argc, char** argv)
{
    return velto::app::runApplication(argc, argv);
}
