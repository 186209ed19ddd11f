// The bare anchor of the cold start: a Qt Widgets window showing one label, as large as the
// application's first window (1600 by 1000), so that both fill the same backing store.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("مرحبا"));
    velto::bench::FirstPaintWatch watch([&label](const QWidget* w) { return w == &label; });
    label.resize(1600, 1000);
    label.show();
    return app.exec();
}
