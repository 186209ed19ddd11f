#include "installments/InstallmentsWindowParts.h"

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
    addButton->setMinimumWidth(addButton->sizeHint().width() + 32);
    bar->addWidget(addButton);
    return bar;
}

void assembleInstallmentsBody(QStackedWidget* body, QWidget* loading, QWidget* empty, QWidget* listView,
                              ui::VirtualColumn* list, QWidget* summary)
{
    auto* listColumn = new QVBoxLayout(listView);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    listColumn->addWidget(list, 1);
    listColumn->addWidget(summary);
    body->addWidget(loading);
    body->addWidget(empty);
    body->addWidget(listView);
}

} // namespace velto::installments
