#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace velto::ui {
class VirtualColumn;
}

namespace velto::installments {

// The window's top line, the same in both views: the title "نافذة الفواتير", the view button (its
// icon names the view on screen) and, at the far end, the add button.
QHBoxLayout* installmentsWindowBar(QWidget* owner, QPushButton* viewButton, const QString& viewIcon,
                                   QPushButton* addButton);

// The body that switches between loading, empty and the list; the list stands over its summary bar.
void assembleInstallmentsBody(QStackedWidget* body, QWidget* loading, QWidget* empty, QWidget* listView,
                              ui::VirtualColumn* list, QWidget* summary);

} // namespace velto::installments
