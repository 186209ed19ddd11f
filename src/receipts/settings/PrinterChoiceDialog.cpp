/*
 * Lays out a title and one button per entry, and turns a press into that entry's position.
 * choose() builds the widget without a parent, hands it to ui::showDialog and waits; a button
 * closes the overlay with its index, which comes back as a QVariant. A result without a valid
 * value becomes nullopt, so choosing position 0 stays distinct from a dismissal.
 */
#include "receipts/settings/PrinterChoiceDialog.h"

#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

constexpr int widest = 420;

// The button has no text of its own, as icon and text are child labels in its layout; the
// accessible name therefore has to be set by hand.
QPushButton* entryButton(const PrinterChoiceDialog::Entry& entry, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(entry.text);
    button->setMinimumHeight(52);
    ui::makeLightButton(button, ui::Theme::textColor, 10);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(12);
    QLabel* icon = ui::iconLabel(entry.icon, ui::Theme::primary, 24, button);
    QLabel* text = ui::textLabel(entry.text, 16, QFont::Medium, button);
    ui::setTextColour(text, ui::Theme::textColor);
    // A Latin device name stands at the reading start too, beside its icon.
    text->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                       (parent->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    // Mouse events pass through the labels, so a press on the icon or the text is one on the
    // button.
    for (QLabel* label : {icon, text})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(text, 1);
    return button;
}

} // namespace

PrinterChoiceDialog::PrinterChoiceDialog(const QString& title, const QList<Entry>& entries, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrinterChoiceDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(6);
    QLabel* heading = ui::textLabel(title, 20, QFont::Bold, this);
    heading->setObjectName(QStringLiteral("title"));
    ui::setTextColour(heading, ui::Theme::textColor);
    layout->addWidget(heading);
    layout->addSpacing(6);
    for (int i = 0; i < entries.size(); ++i) {
        QPushButton* button = entryButton(entries.at(i), this);
        // Captures i by value, since the loop is over by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, i] { ui::closeOverlay(this, i); });
        m_entries.append(button);
        layout->addWidget(button);
    }
}

QSize PrinterChoiceDialog::sizeHint() const
{
    // The window's width less 80, held between 280 and 420: a window of 400 gives 320, one of 300
    // gives 280, one of 1000 gives 420.
    const int width = std::min(widest, std::max(280, window()->width() - 80));
    // Where the layout trades height for width, the height must be asked for at the width just
    // chosen.
    return {width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                 : QWidget::sizeHint().height()};
}

QCoro::Task<std::optional<int>> PrinterChoiceDialog::choose(const QWidget* anchor, QString title,
                                                            QList<Entry> entries)
{
    auto* dialog = new PrinterChoiceDialog(title, entries);
    ui::DialogOptions options;
    options.cornerRadius = 16;
    const QVariant chosen = co_await ui::showDialog(anchor, dialog, options);
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toInt();
}

} // namespace velto::receipts
