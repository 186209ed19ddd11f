/*
 * Fills a page with its title in large bold type and, for a pushed page, puts a back bar with the
 * same title above it. The margins are removed only in that case, so the bar reaches the page's
 * edges.
 */
#include "common/views/PlaceholderPage.h"

#include "ui/BackBar.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent, Shown shown) : ui::Page(parent)
{
    setTitle(title);
    auto* layout = new QVBoxLayout(this);
    if (shown == Shown::Pushed) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ui::backBar(this, title));
    }
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ui::Theme::pixelFont(24, QFont::Bold));
    layout->addWidget(label, 1);
}

} // namespace velto
