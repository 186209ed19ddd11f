/*
 * Fills the shared list sheet with the payments of one day. The constructor passes the base its
 * texts and report builder and binds it to a DailyPaymentsState; the overrides then supply the
 * load, the cards, their shapes and the summary. A tap on the day chip runs chooseDay, which waits
 * for the date picker and gives its answer to the state. The state decides whether that means a
 * new load, and render writes the state's day back into the chip.
 */
#include "home/lists/DailyPaymentsSheet.h"

#include "common/views/ListPieces.h"
#include "home/lists/DailyPaymentCard.h"
#include "home/lists/DailyPaymentsState.h"
#include "ui/DatePicker.h"
#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::home {

DailyPaymentsSheet::DailyPaymentsSheet(AppContext& context, QWidget* parent)
    : receipts::DailyListSheet(context,
                               {.objectName = QStringLiteral("DailyPaymentsSheet"),
                                .title = QStringLiteral("تسديدات العملاء اليومية"),
                                .emptyIcon = QStringLiteral("money_off"),
                                .emptyText = QStringLiteral("لا توجد تسديدات اليوم"),
                                .report = &dailyPaymentsReport,
                                .reportFile = QStringLiteral("تسديدات_يومية.pdf")},
                               parent),
      m_state(new DailyPaymentsState(context, this)), m_dayChip(receipts::dayChip(this))
{
    header()->addWidget(m_dayChip);
    // The day chip comes before the print button when tabbing.
    setTabOrder(m_dayChip, printButton());

    connect(m_dayChip, &QPushButton::clicked, this, [this] { chooseDay(); });
    // Comes after the state and the chip are made, because render() uses both.
    bind(m_state);
}

QList<DailyPaymentCard*> DailyPaymentsSheet::cards() const
{
    return cardsOf<DailyPaymentCard>();
}

void DailyPaymentsSheet::render()
{
    // The chip takes its text from the state on each render, so chooseDay never has to set it.
    m_dayChip->setText(m_state->dayText());
    receipts::DailyListSheet::render();
}

void DailyPaymentsSheet::load()
{
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped. The state guards its own resumption.
    m_state->loadDailyPayments();
}

receipts::DailyListCard* DailyPaymentsSheet::buildCard(const RowMap& row, const QDate& today, bool selected)
{
    return new DailyPaymentCard(row, today, selected, column());
}

QString DailyPaymentsSheet::cardShape(const RowMap& row, const QDate& today) const
{
    const QVariant paid = row.value(QStringLiteral("amount_paid"));
    // The suffix marks a card that has the amount line. A row whose amount changes from null to
    // 25,000 therefore gets another shape, as its card needs one more line.
    return dailyCardShape(row, paymentDayBadge(row, today), paymentItem(row)) +
           (paid.isNull() || !paid.isValid() ? QString() : QStringLiteral(" paid"));
}

// The summary stands whenever there are rows, also while another day loads.
std::optional<receipts::ListSummary> DailyPaymentsSheet::summary() const
{
    if (m_state->rows().isEmpty())
        return std::nullopt;
    // The total is the state's sum over every listed payment, not just the ticked ones, so it
    // agrees with the lines above it.
    return receipts::ListSummary{.title = QStringLiteral("التسديدات المسددة اليوم:"),
                                 .line =
                                     [](const RowMap& row) {
                                         return receipts::SummaryLine{
                                             receipts::listCustomerName(row),
                                             views::listMoneyText(row.value(QStringLiteral("amount_paid")))};
                                     },
                                 .total = views::listMoneyText(m_state->total())};
}

QCoro::Task<> DailyPaymentsSheet::chooseDay()
{
    // Both are taken before the wait, since the sheet and its state can be destroyed while the
    // picker is open.
    const ui::PageGuard guard(this);
    const QPointer<DailyPaymentsState> state(m_state);
    ui::DatePickerOptions options;
    // The state's day may carry a time, so the picker gets the date alone.
    options.initial = m_state->day().date();
    options.first = m_state->firstDay();
    options.last = m_state->lastDay();
    options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    options.accent = ui::Theme::primary;
    const std::optional<QDate> picked = co_await ui::showDatePicker(this, options);
    if (guard.gone() || !state)
        co_return;
    // A dismissed picker gives an empty answer, which is passed on as it is: the state ignores it.
    co_await state->chooseDailyPaymentsDay(picked);
}

QCoro::Task<> showDailyPaymentsSheet(QWidget* anchor, AppContext& context)
{
    return receipts::showDailyListSheet(anchor, new DailyPaymentsSheet(context));
}

} // namespace velto::home
