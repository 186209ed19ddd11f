/*
 * Builds the widgets that the settings forms have in common, with their fixed sizes, fonts and
 * texts. Each function gives its widgets the caller's parent and returns the piece without placing
 * it, so the caller adds it to a layout.
 */
#include "app/account/SettingsFormParts.h"

#include "common/views/ProgressRing.h"
#include "ui/BusyButton.h"
#include "ui/DropDown.h"
#include "ui/Icons.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::app {

QWidget* loadingView(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    // Equal stretches above and below keep the ring in the middle at any height.
    layout->addStretch();
    layout->addWidget(new ProgressRing(36, 3, ui::Theme::primary, box), 0, Qt::AlignCenter);
    layout->addStretch();
    return box;
}

QHBoxLayout* formHeader(const QString& title, const std::function<void()>& close, QWidget* parent)
{
    // The row has no parent of its own; it gets one when the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    row->addWidget(ui::textLabel(title, 20, QFont::Bold, parent), 1);
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::textColor, 24));
    button->setIconSize(QSize(24, 24));
    // With parent as the context, the connection ends when parent is destroyed, and close is not
    // called after that.
    QObject::connect(button, &QToolButton::clicked, parent, close);
    row->addWidget(button);
    return row;
}

ui::BusyButton* makeSaveButton(QWidget* parent)
{
    auto* button = new ui::BusyButton(QStringLiteral("حفظ التغييرات"), parent);
    button->setObjectName(QStringLiteral("saveButton"));
    button->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    button->setMinimumHeight(50);
    return button;
}

QComboBox* dropDown(const QStringList& items, const QString& hint, const QString& icon, QWidget* parent)
{
    auto* box = new ui::DropDown(icon, parent);
    box->addItems(items);
    box->setPlaceholderText(hint);
    // Filling an empty QComboBox selects its first item, so the selection is cleared after
    // addItems; otherwise the hint would not show.
    box->setCurrentIndex(-1);
    return box;
}

} // namespace velto::app
