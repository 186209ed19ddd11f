#include "ui/FilledButton.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

namespace velto::ui {

FilledButton::FilledButton(const QString& text, const QColor& colour, const QString& icon, QWidget* parent,
                           int radius)
    : PushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::pixelFont(16, QFont::Bold));
    setMinimumHeight(48);
    if (!icon.isEmpty()) {
        setIcon(ui::icon(icon, Qt::white, 20));
        setIconSize(QSize(20, 20));
    }
    makeFilled(this, colour, radius);
}

} // namespace velto::ui
