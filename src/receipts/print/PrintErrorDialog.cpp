/*
 * Builds a right-to-left dialog that states one problem and offers a single button, and wraps it
 * in a coroutine that lasts as long as the dialog is open. The constructor only lays the widgets
 * out; showError creates the dialog and awaits the overlay, and the button's click ends that wait
 * through closeOverlay.
 */
#include "receipts/print/PrintErrorDialog.h"

#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::receipts {

PrintErrorDialog::PrintErrorDialog(const QString& title, const QString& message, QWidget* parent)
    : ui::DialogContent(380, parent)
{
    setObjectName(QStringLiteral("printErrorDialog"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(14);
    QLabel* heading = ui::textLabel(title, 18, QFont::Bold, this);
    heading->setObjectName(QStringLiteral("printErrorTitle"));
    ui::setTextColour(heading, ui::Theme::textColor);
    column->addWidget(heading);
    QLabel* text = ui::textLabel(message, 15, QFont::Normal, this);
    text->setObjectName(QStringLiteral("printErrorMessage"));
    ui::setTextColour(text, ui::Theme::captionText);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = ui::dialogTextButton(QStringLiteral("موافق"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(m_ok);
    column->addLayout(buttons);
    // Closes without a result value, as showError has nothing to return to its caller.
    connect(m_ok, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

// The strings are taken by value, so the coroutine frame holds its own copies whatever the caller
// does with the originals.
QCoro::Task<> PrintErrorDialog::showError(const QWidget* anchor, QString title, QString message)
{
    auto* dialog = new PrintErrorDialog(title, message);
    co_await ui::showDialog(anchor, dialog);
}

} // namespace velto::receipts
