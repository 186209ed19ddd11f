#include "ui/Style.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace velto::ui {

namespace {

// A selector naming the widget alone: its own object name, given one when it has none.
QString selfSelector(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("styled_%1").arg(quintptr(widget), 0, 16));
    return QStringLiteral("#") + widget->objectName();
}

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
    widget->setStyleSheet(QStringLiteral("%1 { color: %2; }").arg(selfSelector(widget), rgba(colour)));
}

void setSurface(QWidget* widget, const QColor& fill, int radius, const QColor& border)
{
    widget->setAttribute(Qt::WA_StyledBackground);
    const QString line = border.isValid() ? QStringLiteral("1px solid %1").arg(rgba(border)) : QStringLiteral("none");
    widget->setStyleSheet(QStringLiteral("%1 { background: %2; border: %3; border-radius: %4px; }")
                              .arg(selfSelector(widget), rgba(fill), line)
                              .arg(radius));
}

void makeBare(QAbstractButton* button)
{
    button->setStyleSheet(
        QStringLiteral("%1 { border: none; background: transparent; border-radius: 8px; }"
                       " %1:pressed, %1:focus { background: %2; }")
            .arg(selfSelector(button), rgba(Theme::tint(Theme::primary, 30))));
}

void makeTextButton(QPushButton* button, const QColor& colour)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("%1 { color: %2; background: transparent; border: none; }"
                                         " %1:disabled { color: %3; }")
                              .arg(selfSelector(button), rgba(colour), rgba(Theme::outline)));
}

void makeRoundButton(QAbstractButton* button, const QColor& fill, int diameter)
{
    button->setFixedSize(diameter, diameter);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("%1 { background: %2; border: none; border-radius: %3px; }")
                              .arg(selfSelector(button), rgba(fill))
                              .arg(diameter / 2));
}

QHBoxLayout* readableColumn(QWidget* content)
{
    content->setMaximumWidth(Theme::readableWidth);
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The column takes nearly all the width up to its maximum; the rest goes to both sides.
    row->addStretch(1);
    row->addWidget(content, 1000);
    row->addStretch(1);
    return row;
}

QFrame* horizontalDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setSurface(line, Theme::divider);
    return line;
}

} // namespace velto::ui
