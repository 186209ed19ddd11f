#pragma once

#include "installments/InstallmentsViewKind.h"

#include <QString>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class VirtualColumn;
}

namespace velto::installments {

class InstallmentsSummaryBar;
class InstallmentsWindowState;

// The window's top line, the same in both views: the title "نافذة الفواتير", the view button (its
// icon names the view on screen) and, at the far end, the add button.
QHBoxLayout* installmentsWindowBar(QWidget* owner, QPushButton* viewButton, const QString& viewIcon,
                                   QPushButton* addButton);

// What the bar's buttons and the summary's eye do, the same in both views: the view button opens
// the view-type dialog on `kind`, the add button the new-contract form (it reads
// "جاري التحميل..." while the picker's customers load), the eye shows or hides the sums.
void connectInstallmentsWindowBar(QWidget* view, AppContext& context, InstallmentsWindowState* state,
                                  InstallmentsViewKind kind, QPushButton* viewButton, QPushButton* addButton,
                                  InstallmentsSummaryBar* summary);

// The body that switches between loading, empty and the list; the list stands over its summary bar.
void assembleInstallmentsBody(QStackedWidget* body, QWidget* loading, QWidget* empty, QWidget* listView,
                              ui::VirtualColumn* list, QWidget* summary);

} // namespace velto::installments
