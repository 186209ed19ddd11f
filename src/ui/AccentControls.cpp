/*
 * Colours a single check box, radio button or progress bar through a style sheet built from its
 * class name and the accent. Each call replaces the style sheet the widget had before.
 */
#include "ui/AccentControls.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QProgressBar>

namespace velto::ui {

namespace {

QString rgba(const QColor& c)
{
    // Alpha is written as QColor's 0 to 255 number, so opaque red becomes rgba(255, 0, 0, 255).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The widget's own style applies to it alone: its class name never matches a child.
QString selector(const QWidget* widget)
{
    // Style sheets write a namespace's "::" as "--", since "::" introduces a subcontrol there.
    return QString::fromLatin1(widget->metaObject()->className())
        .replace(QLatin1String("::"), QLatin1String("--"));
}

} // namespace

void makeAccentChoice(QAbstractButton* button, const QColor& colour)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("%1::indicator:checked { background: %2; border: 2px solid %2; }")
                              .arg(selector(button), rgba(colour)));
}

void makeAccentProgress(QProgressBar* bar, const QColor& colour)
{
    bar->setTextVisible(false);
    // The 4 pixel radius below is half this height, which makes the ends round.
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("%1 { border: none; border-radius: 4px; background: %2; }"
                                      " %1::chunk { border-radius: 4px; background: %3; }")
                           .arg(selector(bar), rgba(Theme::tint(colour, 40)), rgba(colour)));
}

} // namespace velto::ui
