#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

namespace velto::ui::Theme {

QStringList fontFamilies()
{
    return {QStringLiteral("Tajawal"), QStringLiteral("Noto Sans Arabic")};
}

QFont font(qreal pointSize, QFont::Weight weight)
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

void apply(QApplication& app)
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Tajawal-Bold.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));

    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
    app.setLayoutDirection(Qt::RightToLeft);
    app.setFont(font());

    auto* qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTranslator);

    QPalette pal = app.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Highlight, primary);
    app.setPalette(pal);
}

} // namespace velto::ui::Theme
