#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace velto::ui {

class Page;

// The teal bar over a pushed page: the back arrow (it closes the page, no result) at the reading
// start and the title in white in the bar's middle. The title label is `title`, so a page that
// learns its title later can set it.
QWidget* backBar(Page* page, const QString& title = {}, QLabel** titleLabel = nullptr);

} // namespace velto::ui
