/*
 * Builds the sheet on which a merchant writes a complaint or suggestion and reads the earlier
 * ones, and the dialog that thanks them afterwards. The widgets hand their input to a
 * MerchantFeedbackState, whose changed signal rebuilds the list of cards and whose notices appear
 * as snack bars. A successful send closes the sheet with the result true, and open(), which waits
 * for that result, then shows the dialog. Closing by the button gives false and ends there.
 */
#include "app/account/MerchantFeedbackSheet.h"

#include "app/account/NoticeSnackBar.h"
#include "ui/DialogContent.h"
#include "ui/FilledButton.h"
#include "ui/TextLabel.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::app {

namespace {
const QColor kRed{0xF4, 0x43, 0x36};
const QColor kBlue{0x21, 0x96, 0xF3};
const QColor kCancelRed{0xCF, 0x27, 0x4F};

// Style sheets take the alpha as 0 to 255 here, like the other channels: kRed with alpha 40 gives
// "rgba(244,67,54,40)".
QString rgba(const QColor& c, int alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}
} // namespace

FeedbackEntryCard::FeedbackEntryCard(const RowMap& row, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("feedbackCard"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute, so
    // the white card would be missing.
    setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the white, rounded background to the card itself; a bare rule would
    // pass to the labels inside it.
    setStyleSheet(QStringLiteral("#feedbackCard { background: white; border-radius: 12px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 25));
    setGraphicsEffect(shadow);
    // Any type other than kFeedbackComplaint gets the suggestion's icon and blue tint.
    const bool complaint = row.text(QStringLiteral("type")) == kFeedbackComplaint;
    const QColor tint = complaint ? kRed : kBlue;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* badge = ui::iconLabel(complaint ? QStringLiteral("report_problem") : QStringLiteral("lightbulb"),
                                tint, 22, this);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 40 pixel side, which makes the badge a circle; change the
    // two together.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(rgba(tint, 40)));
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(ui::textLabel(row.text(QStringLiteral("type")), 14, QFont::Bold, this));
    texts->addWidget(ui::textLabel(row.text(QStringLiteral("content")), 13, QFont::Normal, this));
    layout->addLayout(texts, 1);
    // The raw value is passed on, not its text or a bool, because feedbackStatus() tells a null
    // from false.
    const FeedbackStatus status = feedbackStatus(row.value(QStringLiteral("isgood")));
    m_status = ui::textLabel(status.text, 12, QFont::Bold, this);
    // The status stays on one line, while the texts beside it hold the stretch and take the
    // remaining width.
    m_status->setWordWrap(false);
    m_status->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 8px;"
                       " padding: 2px 8px;")
            .arg(status.colour.name(), rgba(status.colour, 26)));
    layout->addWidget(m_status, 0, Qt::AlignTop);
}

QString FeedbackEntryCard::statusText() const
{
    return m_status->text();
}

MerchantFeedbackSheet::MerchantFeedbackSheet(AppContext& context, QWidget* parent)
    : QWidget(parent), m_state(new MerchantFeedbackState(context, this))
{
    setObjectName(QStringLiteral("MerchantFeedbackSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);
    auto* title = ui::textLabel(QStringLiteral("الشكوى والاقتراحات"), 18, QFont::Bold, this);
    title->setStyleSheet(QStringLiteral("color: #009688;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* toggle = new QHBoxLayout;
    // Makes one of the two kind buttons and adds it to the row. The buttons are not in an
    // exclusive group, so render() is what keeps just one of them checked.
    const auto kindButton = [this, toggle](const QString& kind) {
        auto* button = new QPushButton(kind, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid #009688; border-radius: 8px; color: #009688;"
                           " background: white; } QPushButton:checked { background: #009688;"
                           " color: white; }"));
        // Clicking a checkable button flips it, so a click on the chosen kind would uncheck it;
        // render() sets both buttons from the state again. It uses both pointers, which are set by
        // the time a click can arrive.
        connect(button, &QPushButton::clicked, m_state, [this, kind] {
            m_state->kind = kind;
            render();
        });
        toggle->addWidget(button);
        return button;
    };
    m_complaint = kindButton(kFeedbackComplaint);
    m_suggestion = kindButton(kFeedbackSuggestion);
    layout->addLayout(toggle);

    m_content = new QPlainTextEdit(this);
    m_content->setPlaceholderText(QStringLiteral("اكتب هنا..."));
    // Room for four text lines in the sheet's font plus 24 pixels for padding and border: a line
    // spacing of 16 gives 4 * 16 + 24 = 88.
    m_content->setFixedHeight(4 * fontMetrics().lineSpacing() + 24);
    m_content->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; color: black; border: 1px solid #BDBDBD;"
                       " border-radius: 8px; padding: 6px; }"));
    connect(m_content, &QPlainTextEdit::textChanged, m_state,
            [this] { m_state->text = m_content->toPlainText(); });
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
    // Its parent is the scrolled widget, which renderRows() later finds through
    // m_empty->parentWidget() to give the heading and cards the same parent.
    m_empty = ui::textLabel(QStringLiteral("لا توجد شكاوى أو اقتراحات سابقة."), 14, QFont::Normal, rows);
    m_empty->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    auto* close = new ui::FilledButton(QStringLiteral("إغلاق"), kRed, QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    m_send = new ui::BusyButton(QStringLiteral("إرسال"), this);
    m_send->setObjectName(QStringLiteral("sendFeedback"));
    m_send->setIcon(ui::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_send->setMinimumHeight(48);
    m_send->setStyleSheet(
        QStringLiteral("QPushButton { background: #4CAF50; color: white; border-radius: 12px; }"));
    m_send->setAction([this]() -> QCoro::Task<> {
        // The sheet can be destroyed while the send is waiting, so the pointer is tested before
        // the overlay is closed.
        QPointer<MerchantFeedbackSheet> self(this);
        const auto outcome = co_await m_state->sendMerchantFeedback();
        // Any outcome but Sent leaves the sheet open with the typed text, so the user can correct
        // it or try again.
        if (self && outcome == MerchantFeedbackState::SendOutcome::Sent)
            ui::closeOverlay(this, true);
    });
    buttons->addWidget(close);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    // The state emits changed after a load and also at the start and end of a send, so the list is
    // rebuilt at those moments too. The kind buttons are not tied to this signal; render() runs
    // for them on a click.
    connect(m_state, &MerchantFeedbackState::changed, this, &MerchantFeedbackSheet::renderRows);
    connect(m_state, &MerchantFeedbackState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    render();
    // Shows the empty text at once. It stays if the load finds no stored user or fails, since
    // neither case emits changed.
    renderRows();
    // Started without waiting, and after the connections above, so that its signals find their
    // receivers.
    m_state->loadMerchantFeedback();
}

// Any text other than kFeedbackComplaint answers the suggestion button.
QPushButton* MerchantFeedbackSheet::kindButton(const QString& kind) const
{
    return kind == kFeedbackComplaint ? m_complaint : m_suggestion;
}

QList<FeedbackEntryCard*> MerchantFeedbackSheet::cards() const
{
    return findChildren<FeedbackEntryCard*>();
}

void MerchantFeedbackSheet::render()
{
    m_complaint->setChecked(m_state->kind == kFeedbackComplaint);
    m_suggestion->setChecked(m_state->kind == kFeedbackSuggestion);
}

void MerchantFeedbackSheet::renderRows()
{
    // cards() returns a list of its own, so deleting the cards does not disturb the loop. Deleting
    // a widget also takes it out of its layout.
    for (FeedbackEntryCard* card : cards())
        delete card;
    // Deleting a layout item does not delete the widget it holds, so m_empty survives and can be
    // added again below. The stretch from the previous pass goes here as well, so stretches do not
    // pile up.
    while (QLayoutItem* item = m_rows->takeAt(0))
        delete item;
    const RowList& rows = m_state->earlierRows();
    m_empty->setVisible(rows.isEmpty());
    if (rows.isEmpty()) {
        m_rows->addWidget(m_empty);
    } else {
        m_rows->addWidget(
            ui::textLabel(QStringLiteral("السجل السابق:"), 16, QFont::Bold, m_empty->parentWidget()));
        for (const RowMap& row : rows)
            m_rows->addWidget(new FeedbackEntryCard(row, m_empty->parentWidget()));
    }
    // Takes the spare height, so a short list stays at the top.
    m_rows->addStretch();
}

// Waits for the sheet to close, then shows the thanks over the same anchor. The anchor may be
// destroyed during the wait, which is why it is held in a QPointer.
QCoro::Task<void> MerchantFeedbackSheet::open(QWidget* anchor, AppContext& context)
{
    QPointer<QWidget> guard(anchor);
    auto* sheet = new MerchantFeedbackSheet(context);
    ui::SheetOptions options;
    options.draggable = false;
    options.max = 0.85;
    options.cornerRadius = 20;
    const QVariant sent = co_await ui::showBottomSheet(anchor, sheet, options);
    // A result that is not set converts to false, so only the explicit true from the send leads to
    // the dialog.
    if (!guard || !sent.toBool())
        co_return;
    auto* thanks = new FeedbackSentDialog;
    ui::DialogOptions dialog;
    dialog.barrierDismissible = false;
    dialog.cornerRadius = 20;
    dialog.durationMs = 700;
    co_await ui::showDialog(guard, thanks, dialog);
}

FeedbackSentDialog::FeedbackSentDialog(QWidget* parent) : ui::DialogContent(420, parent)
{
    setObjectName(QStringLiteral("FeedbackSentDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(ui::iconLabel(QStringLiteral("support_agent"), ui::Theme::primary, 120, this), 0,
                      Qt::AlignHCenter);
    auto* title = ui::textLabel(QStringLiteral("تم تقديم طلبك بنجاح .."), 20, QFont::Bold, this);
    title->setStyleSheet(QStringLiteral("color: #009688;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* body = ui::textLabel(
        QStringLiteral("شكراً لك على تقديم المساعدة.. تابع حالة الطلب الخاص بك في حالة تم قبوله أو رفضه. قد "
                       "يستغرق ذلك حتى 72 ساعة في الوضع الطبيعي."),
        14, QFont::Normal, this);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body);
    auto* close = new ui::FilledButton(QStringLiteral("إغلاق"), kCancelRed, QString(), this);
    // Closes without a result, since open() does not read one from this dialog.
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    layout->addWidget(close);
}

} // namespace velto::app
