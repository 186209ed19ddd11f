/*
 * Builds one row of a payments list from a stored payment, and the dialog that shows its note. The
 * constructor reads the payment once and keeps no reference to it, so a changed payment needs a
 * new card. Date and note are optional and get no widget when empty. The note's text is copied
 * into the click handler, which passes it to showPaymentNoteDialog().
 */
#include "debtbooks/PreviousPaymentCard.h"

#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "ui/DialogContent.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

PreviousPaymentCard::PreviousPaymentCard(int position, const RowMap& payment, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviousPaymentCard"));
    ui::setSurface(this, ui::Theme::background, 14, ui::Theme::divider);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    // Positions count from 0, so position 0 shows as 1.
    QLabel* ordinal = ui::centredLabel(QString::number(position + 1), 14, QFont::Bold, this);
    ordinal->setFixedSize(32, 32);
    ui::makeChip(ordinal, ui::Theme::blueDark, ui::Theme::white, ui::Theme::blueDark, 16, 0);
    row->addWidget(ordinal);
    QLabel* icon = ui::iconLabel(QStringLiteral("payments"), ui::Theme::primary, 22, this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    ui::setSurface(icon, ui::Theme::tealMist, 20);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Only the figures are wrapped as left-to-right, which keeps their digits and separators in
    // order; the currency text stays outside and follows the direction of the line.
    QLabel* amount = ui::textLabel(
        leftToRight(formatPageAmount(detailAmount(payment.value(QStringLiteral("amount_paid"))))) +
            QStringLiteral(" د.ع"),
        16, QFont::Bold, this);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    ui::alignToLineStart(amount);
    texts->addWidget(amount);
    const QString stored = payment.text(QStringLiteral("payment_date"));
    if (!stored.isEmpty()) {
        QLabel* date =
            ui::textLabel(leftToRight(detailDate(stored).value_or(stored)), 13, QFont::Normal, this);
        date->setObjectName(QStringLiteral("paymentDate"));
        ui::alignToLineStart(date);
        ui::setTextColour(date, ui::Theme::secondaryText);
        texts->addWidget(date);
    }
    // The texts take all the spare width, which pushes the note button to the end of the row.
    row->addLayout(texts, 1);
    // A note of nothing but spaces counts as none, and m_note then stays null. The dialog gets the
    // trimmed text.
    const QString note = payment.text(QStringLiteral("payment_note")).trimmed();
    if (!note.isEmpty()) {
        m_note = new QToolButton(this);
        m_note->setObjectName(QStringLiteral("paymentNote"));
        m_note->setToolTip(QStringLiteral("عرض الملاحظة"));
        m_note->setIcon(ui::icon(QStringLiteral("sticky_note_2"), ui::Theme::orange, 24));
        m_note->setIconSize(QSize(24, 24));
        m_note->setAutoRaise(true);
        m_note->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_note);
        // The note is captured by value because the payment is only a reference and may be gone by
        // the time of a click.
        connect(m_note, &QToolButton::clicked, this, [this, note] { showPaymentNoteDialog(this, note); });
    }
}

// The note is a reference, and the coroutine does not copy it. That holds because the label takes
// its text before the only wait; code that reads the note after the co_await would need its own
// copy.
QCoro::Task<> showPaymentNoteDialog(const QWidget* anchor, const QString& note)
{
    auto* content = new ui::DialogContent(420);
    content->setObjectName(QStringLiteral("PaymentNoteDialog"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);
    column->addWidget(ui::textLabel(QStringLiteral("ملاحظة التسديدة"), 18, QFont::Bold, content));
    auto* scroll = new QScrollArea(content);
    // Lets the label follow the width of the view, so long lines wrap instead of scrolling
    // sideways; a note taller than 300 px scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(300);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    QLabel* text = ui::textLabel(note, 15, QFont::Normal);
    text->setObjectName(QStringLiteral("noteText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Set on the label itself, so the note does not depend on the direction of the dialog around
    // it.
    text->setLayoutDirection(Qt::RightToLeft);
    scroll->setWidget(text);
    column->addWidget(scroll);
    QPushButton* close = ui::dialogTextButton(QStringLiteral("إغلاق"), content);
    QObject::connect(close, &QPushButton::clicked, content, [content] { ui::closeOverlay(content); });
    column->addWidget(close, 0, Qt::AlignLeft);
    // The coroutine waits here for the dialog, so a caller that awaits it resumes only afterwards;
    // the card's click handler does not wait.
    co_await ui::showDialog(anchor, content);
}

} // namespace velto::debtbooks
