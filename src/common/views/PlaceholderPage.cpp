#include "common/views/PlaceholderPage.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : ui::Page(parent)
{
    setTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ui::Theme::pixelFont(24, QFont::Bold));
    layout->addWidget(label);
}

} // namespace velto
