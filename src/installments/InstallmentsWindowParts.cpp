/*
 * Dresses, wires and stacks widgets that the caller has created, so that both views of the window
 * look and act alike. The bar function returns a layout, the connect function ties its buttons and
 * the summary's eye to the state and the dialogs, and the body function fills the stack. Nothing
 * is kept here between calls.
 */
#include "installments/InstallmentsWindowParts.h"

#include "installments/InstallmentsSummaryBar.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/ViewTypeDialog.h"
#include "installments/contracts/NewInvoiceForm.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::installments {

// The returned layout has no parent yet: the caller must put it into a layout of its own, which
// then owns it.
QHBoxLayout* installmentsWindowBar(QWidget* owner, QPushButton* viewButton, const QString& viewIcon,
                                   QPushButton* addButton)
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    QLabel* title = ui::textLabel(QStringLiteral("نافذة الفواتير"), 22, QFont::Bold, owner);
    title->setWordWrap(false);
    ui::setTextColour(title, ui::Theme::textColor);
    bar->addWidget(title);
    viewButton->setObjectName(QStringLiteral("viewTypeButton"));
    viewButton->setToolTip(QStringLiteral("تغيير نوع العرض"));
    viewButton->setIcon(ui::icon(viewIcon, ui::Theme::primary, 24));
    viewButton->setIconSize(QSize(24, 24));
    viewButton->setCursor(Qt::PointingHandCursor);
    ui::makeBare(viewButton);
    bar->addWidget(viewButton);
    bar->addStretch();
    addButton->setObjectName(QStringLiteral("addContract"));
    addButton->setMinimumHeight(42);
    // The hint is read once, so the button needs its text before this call. A hint of 88 gives a
    // minimum of 120, and a later text does not move it.
    addButton->setMinimumWidth(addButton->sizeHint().width() + 32);
    bar->addWidget(addButton);
    return bar;
}

void connectInstallmentsWindowBar(QWidget* view, AppContext& context, InstallmentsWindowState* state,
                                  InstallmentsViewKind kind, QPushButton* viewButton, QPushButton* addButton,
                                  InstallmentsSummaryBar* summary)
{
    QObject::connect(summary, &InstallmentsSummaryBar::eyeClicked, state,
                     &InstallmentsWindowState::toggleSummary);
    QObject::connect(viewButton, &QPushButton::clicked, view,
                     [view, &context, kind] { ViewTypeDialog::openViewTypeDialog(view, context, kind); });
    // The lambda holds `state` as a plain pointer and the connection ends only with `view` or the
    // button, so the state must live as long as the button can be clicked.
    QObject::connect(addButton, &QPushButton::clicked, view,
                     [view, state] { openNewInvoiceForm(view, state->invoiceForm()); });
    followCustomersLoading(addButton, state->invoiceForm());
}

void assembleInstallmentsBody(QStackedWidget* body, QWidget* loading, QWidget* empty, QWidget* listView,
                              ui::VirtualColumn* list, QWidget* summary)
{
    auto* listColumn = new QVBoxLayout(listView);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    listColumn->addWidget(list, 1);
    listColumn->addWidget(summary);
    // In a stack that starts empty this order gives index 0 to loading, 1 to empty and 2 to the
    // list, and the loading page is current first.
    body->addWidget(loading);
    body->addWidget(empty);
    body->addWidget(listView);
}

} // namespace velto::installments
