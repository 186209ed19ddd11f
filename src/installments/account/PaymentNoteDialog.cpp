/*
 * Builds a small right-to-left dialog around one text and offers it as an awaitable call. showNote
 * creates the dialog and suspends in ui::showDialog; the close button ends the overlay, which lets
 * the waiting caller go on.
 */
#include "installments/account/PaymentNoteDialog.h"

#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

PaymentNoteDialog::PaymentNoteDialog(const QString& note, QWidget* parent) : ui::DialogContent(420, parent)
{
    setObjectName(QStringLiteral("PaymentNoteDialog"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(14);
    column->addWidget(ui::textLabel(QStringLiteral("ملاحظة التسديدة"), 18, QFont::Bold, this));
    QLabel* text = ui::textLabel(note, 15, QFont::Normal, this);
    text->setObjectName(QStringLiteral("noteText"));
    // Both flags are set so the note can be selected with the mouse or the keyboard, while it
    // remains read-only.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLayoutDirection(Qt::RightToLeft);
    ui::setTextColour(text, ui::Theme::textColor);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* close = ui::dialogTextButton(QStringLiteral("إغلاق"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

// The note is taken by value, so the coroutine holds its own copy and the caller's string may go
// away.
QCoro::Task<> PaymentNoteDialog::showNote(const QWidget* anchor, QString note)
{
    auto* dialog = new PaymentNoteDialog(note);
    co_await ui::showDialog(anchor, dialog);
}

} // namespace velto::installments
