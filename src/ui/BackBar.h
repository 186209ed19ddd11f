#pragma once

#include <QString>

class QColor;
class QLabel;
class QToolButton;
class QWidget;

namespace velto::ui {

class Page;

// The teal bar over a pushed page: the back arrow (it closes the page, no result) at the reading
// start and the title in white in the bar's middle. The title label is `title`, so a page that
// learns its title later can set it.
QWidget* backBar(Page* page, const QString& title = {}, QLabel** titleLabel = nullptr);

// The back arrow alone, for a page whose own bar holds more (it goes first in the bar's row, at
// the reading start): an arrow pointing to the reading start in `colour`, asking the page to go
// back. Every back arrow of the application is this one, so all point and stand alike.
QToolButton* backButton(Page* page, const QColor& colour, QWidget* parent);

} // namespace velto::ui
