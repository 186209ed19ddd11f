/*
 * Lets the user write a complaint or suggestion and lists the earlier ones with their verdicts.
 * Input goes straight into a FeedbackState, which does the backend work and answers with
 * changed(), upon which the list is rebuilt, and notice(), which is shown to the user. A
 * successful send closes the sheet with true. open() waits for that result and then shows the
 * thank-you dialog over the same anchor.
 */
#include "app/account/FeedbackSheet.h"

#include "app/account/FeedbackSentDialog.h"
#include "common/views/NoticeSnackBar.h"
#include "ui/BusyButton.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::app {

FeedbackSheet::FeedbackSheet(AppContext& context, IdentityKind identity, QWidget* parent)
    : QWidget(parent), m_state(new FeedbackState(context, identity, this))
{
    setObjectName(QStringLiteral("FeedbackSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);
    auto* title = ui::textLabel(QStringLiteral("الشكوى والاقتراحات"), 18, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::primary);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* toggle = new QHBoxLayout;
    // Within the constructor this lambda hides the member function of the same name. A click calls
    // render() itself because setKind() emits no signal, and render() sets both buttons from the
    // state, so pressing the chosen kind again leaves it chosen.
    const auto kindButton = [this, toggle](FeedbackKind kind) {
        auto* button = new QPushButton(feedbackKindText(kind), this);
        button->setMinimumHeight(40);
        ui::makeToggle(button, ui::Theme::primary, 8);
        connect(button, &QPushButton::clicked, m_state, [this, kind] {
            m_state->setKind(kind);
            render();
        });
        toggle->addWidget(button);
        return button;
    };
    m_complaint = kindButton(FeedbackKind::Complaint);
    m_suggestion = kindButton(FeedbackKind::Suggestion);
    layout->addLayout(toggle);

    m_content = new QPlainTextEdit(this);
    m_content->setPlaceholderText(QStringLiteral("اكتب هنا..."));
    // Four lines of the sheet's font plus 24 pixels: a line spacing of 20 gives 104.
    m_content->setFixedHeight(4 * fontMetrics().lineSpacing() + 24);
    ui::makeTextBox(m_content, 8);
    // The state gets the text at every edit, so sendFeedback() needs no access to the field.
    connect(m_content, &QPlainTextEdit::textChanged, m_state,
            [this] { m_state->setText(m_content->toPlainText()); });
    layout->addWidget(m_content);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(300);
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(4, 4, 4, 4);
    m_rows->setSpacing(12);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    // Its parent is the rows widget and not the sheet, because renderRows() uses that parent for
    // the cards it creates.
    m_empty = ui::textLabel(QStringLiteral("لا توجد شكاوى أو اقتراحات سابقة."), 14, QFont::Normal, rows);
    m_empty->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    auto* close =
        new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::red, QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    m_send = new ui::BusyButton(QStringLiteral("إرسال"), this);
    m_send->setObjectName(QStringLiteral("sendFeedback"));
    m_send->setIcon(ui::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_send->setMinimumHeight(48);
    // It keeps its green while it sends: the ring in it tells that it is busy.
    ui::makeFilled(m_send, ui::Theme::green, 12, ui::Theme::green);
    // The sheet may be gone by the time the insert ends, so the guard is set up before the
    // co_await and asked first after it, before `this` is used again. With any outcome but Sent
    // the sheet stays open and the text stays in the field, ready for another try.
    m_send->setAction([this]() -> QCoro::Task<> {
        const ui::PageGuard guard(this);
        const ui::WriteHold hold(this);
        const auto outcome = co_await m_state->sendFeedback();
        if (!guard.gone() && outcome == FeedbackState::SendOutcome::Sent)
            ui::closeOverlay(this, true);
    });
    buttons->addWidget(close);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    // changed() comes not only after a load but also at the start and end of a send, and the cards
    // are then rebuilt from the same rows.
    connect(m_state, &FeedbackState::changed, this, &FeedbackSheet::renderRows);
    connect(m_state, &FeedbackState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    render();
    renderRows();
    // Started last and not awaited: the signals are already connected, and the text for an empty
    // list stands until rows arrive.
    m_state->loadFeedback();
}

QPushButton* FeedbackSheet::kindButton(FeedbackKind kind) const
{
    return kind == FeedbackKind::Complaint ? m_complaint : m_suggestion;
}

// Searches the child widgets at each call. The pointers are good only until the next renderRows(),
// which deletes the cards.
QList<FeedbackEntryCard*> FeedbackSheet::cards() const
{
    return findChildren<FeedbackEntryCard*>();
}

void FeedbackSheet::render()
{
    m_complaint->setChecked(m_state->kind() == FeedbackKind::Complaint);
    m_suggestion->setChecked(m_state->kind() == FeedbackKind::Suggestion);
}

void FeedbackSheet::renderRows()
{
    // cards() returns a list of its own, so deleting the cards does not disturb the loop.
    for (FeedbackEntryCard* card : cards())
        delete card;
    while (QLayoutItem* item = m_rows->takeAt(0))
        delete item;
    const RowList& rows = m_state->earlierRows();
    // This one label is kept for the life of the sheet: hidden while there are rows, and put back
    // into the layout when there are none.
    m_empty->setVisible(rows.isEmpty());
    if (rows.isEmpty()) {
        m_rows->addWidget(m_empty);
    } else {
        m_rows->addWidget(
            ui::textLabel(QStringLiteral("السجل السابق:"), 16, QFont::Bold, m_empty->parentWidget()));
        for (const RowMap& row : rows)
            m_rows->addWidget(new FeedbackEntryCard(row, m_empty->parentWidget()));
    }
    // The previous stretch was taken out with the other layout items, so a new one is needed each
    // time to keep a short list at the top.
    m_rows->addStretch();
}

// The context is handed on by reference to the sheet's state, so it must outlive the sheet and not
// just this call.
QCoro::Task<void> FeedbackSheet::open(QWidget* anchor, AppContext& context, IdentityKind identity)
{
    const ui::PageGuard guard(anchor);
    auto* sheet = new FeedbackSheet(context, identity);
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.85;
    options.cornerRadius = 20;
    // The close button gives false and a stored row gives true. A result without a value also
    // reads as false, so the thank-you is skipped then.
    const QVariant sent = co_await ui::showBottomSheet(anchor, sheet, options);
    // The anchor may have been destroyed while the sheet was open, so the guard is asked before
    // the anchor is used for the second overlay.
    if (guard.gone() || !sent.toBool())
        co_return;
    auto* thanks = new FeedbackSentDialog;
    ui::DialogOptions dialog;
    dialog.barrierDismissible = false;
    dialog.escapeDismissible = true;
    dialog.cornerRadius = 20;
    dialog.durationMs = 700;
    co_await ui::showDialog(anchor, thanks, dialog);
}

} // namespace velto::app
