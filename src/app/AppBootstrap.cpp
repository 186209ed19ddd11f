/*
 * Starts the Qt application, shows one window with a centred label and returns the exit code of
 * the event loop.
 */
#include "app/AppBootstrap.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace velto::app {

int runApplication(int argc, char** argv)
{
    // Must exist before a widget is made; declared first, it is also destroyed after the window.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velto"));
    QApplication::setOrganizationName(QStringLiteral("velto"));
    ui::Theme::apply(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("تطبيق فيلتو"));
    window.setMinimumSize(1600, 1000);
    window.setMaximumSize(1920, 1080);
    auto* label = new QLabel(QStringLiteral("تطبيق فيلتو"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}

} // namespace velto::app
