/*
 * Connects the list of due pages to its state, its cards and the reminder sent from a card. The
 * shared list sheet asks for a card through buildCard and for its place through placeCard, which
 * wraps it in a sliding frame. A tap on the frame ticks the page in the state, while its action
 * starts the reminder: question, link, opening, then a notice. Titles, texts and the report come
 * from the kind of list.
 */
#include "debtbooks/DuePagesSheet.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/ExternalUrl.h"
#include "common/views/SendConfirmDialog.h"
#include "common/views/SlideActionsFrame.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/DuePageCard.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Theme.h"

#include <QUrl>

namespace velto::debtbooks {

namespace {

using Side = views::SlideActionsFrame::Side;

// A free function because its result goes to the base constructor, before the sheet's own members
// exist.
receipts::DailyListSheetSetup setupOf(const AppContext& context, DuePagesKind kind)
{
    const DuePagesLook look = duePagesLook(kind);
    // The report callback keeps this pointer and asks for the time when a report is made, not when
    // the sheet opens. The context's clock must therefore outlive the callback.
    const Clock* clock = &context.clock;
    return {.objectName = kind == DuePagesKind::Overdue ? QStringLiteral("OverdueDebtPagesScreen")
                                                        : QStringLiteral("DueTodayDebtPagesScreen"),
            .title = look.title,
            .emptyIcon = QStringLiteral("event_available"),
            .emptyText = look.emptyText,
            .report = [kind, clock](const RowList& rows) { return duePagesReport(kind, rows, clock->now()); },
            .reportFile = look.reportFile,
            // Busy from the press until the preview closes, saying so.
            .preview = {.busyUntilClosed = true, .offerLetter = true},
            .printingText = QStringLiteral("جاري تجهيز المعاينة...")};
}

QString quoted(const QVariant& value, const QString& none)
{
    // Only a missing or null value is replaced; an empty name gives a bare pair of quotes.
    return QLatin1Char('"') + (value.isValid() && !value.isNull() ? value.toString() : none) +
           QLatin1Char('"');
}

} // namespace

DuePagesSheet::DuePagesSheet(AppContext& context, DuePagesKind kind, std::optional<QString> merchantId,
                             QWidget* parent)
    : DailyListSheet(context, setupOf(context, kind), parent),
      m_state(new DuePagesState(context, kind, std::move(merchantId), this))
{
    bind(m_state);
}

QList<DuePageCard*> DuePagesSheet::cards() const
{
    return cardsOf<DuePageCard>();
}

void DuePagesSheet::load()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The outcome reaches the sheet through the state.
    m_state->load();
}

receipts::DailyListCard* DuePagesSheet::buildCard(const RowMap& row, const QDate&, bool selected)
{
    // The date is not needed here, because load has already written the days late into the row.
    return new DuePageCard(m_state->kind(), row, selected, column());
}

QWidget* DuePagesSheet::placeCard(receipts::DailyListCard* card)
{
    auto* frame = new views::SlideActionsFrame(card, column());
    frame->setObjectName(QStringLiteral("duePageFrame"));
    // The id is copied so that the tap handler does not depend on the card. With the state as the
    // connection's context, the handler goes away with the state.
    const QString id = card->id();
    // The frame takes the clicks on the card's face: a plain one ticks the page.
    connect(frame, &views::SlideActionsFrame::tapped, m_state, [state = m_state, id] { state->toggle(id); });
    // The cast relies on buildCard, which makes no other card type; changing the one means
    // changing the other. The action holds a copy of the row, not a pointer to the card.
    const RowMap page = static_cast<DuePageCard*>(card)->page();
    frame->setActions(Side::End,
                      {{QStringLiteral("رسالة"), QStringLiteral("chat"), ui::Theme::green,
                        [this, page] { remindDebtPageCustomer(page); }}},
                      0.35);
    return frame;
}

// The row is taken by value because it is read again after the dialog, when the card that offered
// the action may have been rebuilt.
QCoro::Task<> DuePagesSheet::remindDebtPageCustomer(RowMap page)
{
    const ui::PageGuard guard(this);
    const QVariant name = page.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    const QString question = QStringLiteral("هل تريد إرسال رسالة تذكير للعميل ") +
                             quoted(name, QStringLiteral("بدون اسم")) + QStringLiteral(" عن الصفحة ") +
                             quoted(page.value(QStringLiteral("page_name")), QString()) + QStringLiteral("؟");
    auto* dialog = new views::SendConfirmDialog(question);
    dialog->setObjectName(QStringLiteral("confirmDebtReminder"));
    const bool yes = co_await views::SendConfirmDialog::ask(this, dialog);
    // The sheet can be closed while the question is open, so the guard is asked before its state
    // or context is touched.
    if (!yes || guard.gone())
        co_return;
    const std::optional<QUrl> link =
        debtReminderLink(m_state->kind(), page, m_state->today(), context().settings.whatsAppHost);
    // A customer without a phone: nothing to open and nothing to say.
    if (!link)
        co_return;
    // Fully encoded, so that the message's Arabic letters, spaces and line breaks travel as
    // percent escapes within the address.
    const QString address = link->toString(QUrl::FullyEncoded);
    const Status opened = openExternalUrl(context().links, address);
    if (!opened.ok()) {
        diag::log(QStringLiteral("❌ خطأ في فتح واتساب: ") + opened.error().message);
        // The reminder names a link nothing opened in its own words.
        const QString why = opened.error().code == kLinkNotOpened
                                ? QStringLiteral("تعذّر فتح الرابط: ") + address
                                : errorDescription(opened.error());
        showDebtPageError(this, QStringLiteral("حدث خطأ أثناء فتح واتساب: ") + why);
        co_return;
    }
    ui::SnackBarOptions options;
    options.text = QStringLiteral("تم فتح واتساب لإرسال رسالة إلى ") +
                   (name.isValid() && !name.isNull() ? name.toString() : QStringLiteral("بدون اسم"));
    options.durationSeconds = 4;
    ui::showSnackBar(this, options);
}

QCoro::Task<> showDuePagesSheet(QWidget* anchor, AppContext& context, DuePagesKind kind,
                                std::optional<QString> merchantId)
{
    // The task is handed straight to the caller, who waits on it for the closing of the sheet.
    return receipts::showDailyListSheet(anchor, new DuePagesSheet(context, kind, std::move(merchantId)));
}

} // namespace velto::debtbooks
