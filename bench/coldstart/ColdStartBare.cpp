// The bare anchor of the cold start: a Qt Widgets window showing one label.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("مرحبا"));
    velto::bench::FirstPaintWatch watch([&label](const QWidget* w) { return w == &label; });
    label.resize(400, 300);
    label.show();
    return app.exec();
}
