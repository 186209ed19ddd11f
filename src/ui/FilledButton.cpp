#include "ui/FilledButton.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

namespace velto::ui {

FilledButton::FilledButton(const QString& text, const QColor& colour, const QString& icon,
                           QWidget* parent, int radius)
    : PushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::pixelFont(16, QFont::Bold));
    setMinimumHeight(48);
    if (!icon.isEmpty()) {
        setIcon(ui::icon(icon, Qt::white, 20));
        setIconSize(QSize(20, 20));
    }
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                 "%2px; padding: 8px 18px; } QPushButton:disabled { background: %3; }")
                      .arg(colour.name())
                      .arg(radius)
                      .arg(Theme::outline.name()));
}

} // namespace velto::ui
