/*
 * Shows one day's debt payments by filling in the steps that the shared daily list sheet calls:
 * loading, rendering, building a card and summing up. The day, the rows and the total live in the
 * state object; the sheet reads them and sends the user's choice of day back to it. Choosing a day
 * is a coroutine that outlasts the click, so it has to cope with the sheet being closed in the
 * meantime.
 */
#include "debtbooks/DailyDebtPaymentsSheet.h"

#include "core/Money.h"
#include "debtbooks/DailyDebtPaymentCard.h"
#include "debtbooks/DailyDebtPaymentsState.h"
#include "debtbooks/DebtBookRules.h"
#include "ui/DatePicker.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

QString money(double amount)
{
    return formatAmount(amount) + QStringLiteral(" د.ع");
}

} // namespace

DailyDebtPaymentsSheet::DailyDebtPaymentsSheet(AppContext& context, QString userId, QWidget* parent)
    : DailyListSheet(context,
                     {.objectName = QStringLiteral("DailyDebtPaymentsSheet"),
                      .title = QStringLiteral("تسديدات الديون اليومية"),
                      .emptyIcon = QStringLiteral("money_off"),
                      .emptyText = QStringLiteral("لا توجد تسديدات في هذا اليوم"),
                      .report = &dailyDebtPaymentsReport,
                      .reportFile = QStringLiteral("تسديدات_ديون_يومية.pdf"),
                      // Busy ("جاري الطباعة...") from the press until the preview closes.
                      .preview = {.busyUntilClosed = true, .offerLetter = true}},
                     parent),
      m_state(new DailyDebtPaymentsState(context, std::move(userId), this)),
      m_dayChip(receipts::dayChip(this))
{
    header()->addWidget(m_dayChip);
    // Puts the print button straight after the day chip in the keyboard order.
    setTabOrder(m_dayChip, printButton());
    // The returned task is dropped here. A QCoro task starts at once and runs on without an
    // awaiter, which is why chooseDay guards itself against the sheet going away.
    connect(m_dayChip, &QPushButton::clicked, this, [this] { chooseDay(); });
    // The cards of the last load stay; a bar says the new one failed.
    connect(m_state, &DailyDebtPaymentsState::loadFailed, this, [this](const QString& text) {
        ui::SnackBarOptions options;
        options.text = text;
        options.durationSeconds = 4;
        ui::showSnackBar(this, options);
    });
    // The state is bound last, once the chip that render writes to exists and a failed load
    // already has its listener.
    bind(m_state);
}

QList<DailyDebtPaymentCard*> DailyDebtPaymentsSheet::cards() const
{
    return cardsOf<DailyDebtPaymentCard>();
}

// The chip's text is refreshed along with the list, so it follows the state's day after another
// one is picked.
void DailyDebtPaymentsSheet::render()
{
    m_dayChip->setText(m_state->dayText());
    DailyListSheet::render();
}

void DailyDebtPaymentsSheet::load()
{
    m_state->loadDebtPaymentsOfDay();
}

receipts::DailyListCard* DailyDebtPaymentsSheet::buildCard(const RowMap& row, const QDate&, bool selected)
{
    return new DailyDebtPaymentCard(row, selected, column());
}

// The summary stands once the day has loaded with at least one payment.
std::optional<receipts::ListSummary> DailyDebtPaymentsSheet::summary() const
{
    if (m_state->isLoading() || m_state->rows().isEmpty())
        return std::nullopt;
    return receipts::ListSummary{
        .title = QStringLiteral("التسديدات المسجلة في هذا اليوم:"),
        .line =
            [](const RowMap& row) {
                // The shared book line is used without the page number, and its spaced hyphens
                // become spaced en dashes: "A - B" is shown as "A – B".
                return receipts::SummaryLine{
                    dailyPaymentCustomer(row, QStringLiteral("عميل غير معروف")),
                    money(debtAmount(row.value(QStringLiteral("amount_paid")))), true,
                    dailyPaymentBookLine(row, QStringLiteral("بدون دفتر"), QStringLiteral("بدون صفحة"), false)
                        .replace(QStringLiteral(" - "), QStringLiteral(" – "))};
            },
        .total = money(m_state->total())};
}

QCoro::Task<> DailyDebtPaymentsSheet::chooseDay()
{
    // The guard and the weak pointer are made before the first suspension. After it the sheet may
    // be gone, and then m_state can't be read, so the code below goes through these two locals.
    const ui::PageGuard guard(this);
    const QPointer<DailyDebtPaymentsState> state(m_state);
    ui::DatePickerOptions options;
    options.initial = m_state->day().date();
    options.first = m_state->firstDay();
    options.last = m_state->lastDay();
    options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    options.accent = ui::Theme::primary;
    const std::optional<QDate> picked = co_await ui::showDatePicker(this, options);
    if (guard.gone() || !state)
        co_return;
    // A dismissed chooser gives no date; it is passed on as it is, because pickPaymentsDay does
    // nothing with an empty or invalid one.
    co_await state->pickPaymentsDay(picked);
}

QCoro::Task<> showDailyDebtPaymentsSheet(QWidget* anchor, AppContext& context, QString userId)
{
    return receipts::showDailyListSheet(anchor, new DailyDebtPaymentsSheet(context, std::move(userId)));
}

} // namespace velto::debtbooks
