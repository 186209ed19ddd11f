/*
 * Lays out the page shown while the start screen is being chosen.
 */
#include "app/startup/WaitingPage.h"

#include "common/views/ProgressRing.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

namespace velto::app {

WaitingPage::WaitingPage(QWidget* parent) : ui::Page(parent)
{
    setObjectName(QStringLiteral("waitingPage"));
    // A child widget does not paint its own background by default; this fills it with the
    // palette's colour.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ProgressRing(36, 4, ui::Theme::primary, this), 0, Qt::AlignCenter);
}

} // namespace velto::app
