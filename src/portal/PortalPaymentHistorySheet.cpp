/*
 * Shows the payments of an installment as a sheet with four alternative views: loading, empty,
 * failed and the list. The constructor builds the views once, and render() picks the visible one
 * from the state each time the state reports a change. Only the payment rows are rebuilt; the
 * total box is kept and put back under them. The static show() wraps a new sheet in a bottom sheet
 * and waits for that call to finish.
 */
#include "portal/PortalPaymentHistorySheet.h"

#include "common/views/ProgressRing.h"
#include "portal/PortalHomeData.h"
#include "portal/PortalPaymentHistoryState.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::portal {

namespace {

// Builds one row, owned by the parent; position is the number shown to the customer and counts
// from 1.
QWidget* paymentRow(int position, const RowMap& payment, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("paymentRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* number = new QLabel(QString::number(position), row);
    number->setFixedSize(40, 40);
    number->setAlignment(Qt::AlignCenter);
    number->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    ui::setTextColour(number, ui::Theme::primaryDark);
    // A radius of 20 on a 40 px square makes the surface a circle.
    ui::setSurface(number, ui::Theme::tint(ui::Theme::primary, 30), 20);
    layout->addWidget(number);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* amount = new QLabel(portalAmountText(payment.value(QStringLiteral("amount_paid"))), row);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    amount->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    ui::alignToLineStart(amount);
    texts->addWidget(amount);
    auto* date = new QLabel(PortalPaymentHistoryState::paymentDay(payment), row);
    date->setObjectName(QStringLiteral("paymentDate"));
    date->setFont(ui::Theme::pixelFont(13));
    ui::setTextColour(date, ui::Theme::secondaryText);
    ui::alignToLineStart(date);
    texts->addWidget(date);
    layout->addLayout(texts, 1);
    layout->addWidget(ui::iconLabel(QStringLiteral("check_circle"), ui::Theme::green, 22, row));
    return row;
}

} // namespace

PortalPaymentHistorySheet::PortalPaymentHistorySheet(BackendClient& backend, const RowMap& installment,
                                                     QWidget* parent)
    : QWidget(parent), m_state(new PortalPaymentHistoryState(backend, installment, this))
{
    setObjectName(QStringLiteral("PortalPaymentHistorySheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(ui::centredLabel(QStringLiteral("سجل الدفعات"), 20, QFont::Bold, this));

    m_loading = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch();
    loading->addWidget(new ProgressRing(36, 4, ui::Theme::primary, m_loading), 0, Qt::AlignCenter);
    loading->addStretch();
    // Each of the four views is added with stretch 1. Hidden ones take no room, so the visible one
    // fills the space under the title.
    layout->addWidget(m_loading, 1);

    m_empty = ui::centredLabel(QStringLiteral("لا توجد دفعات مسجلة"), 16, QFont::Normal, this);
    m_empty->setObjectName(QStringLiteral("noPaymentsLabel"));
    ui::setTextColour(m_empty, ui::Theme::grey);
    layout->addWidget(m_empty, 1);

    m_failed = ui::centredLabel(QStringLiteral("تعذر تحميل سجل الدفعات، تحقق من الاتصال بالإنترنت"), 16,
                                QFont::Normal, this);
    m_failed->setObjectName(QStringLiteral("paymentsFailedLabel"));
    ui::setTextColour(m_failed, ui::Theme::cancelRed);
    layout->addWidget(m_failed, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows widget follows the width of the viewport, which matters because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = scroll;
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    // render() adds the gaps itself, since those around a divider differ from the one above the
    // total.
    m_rows->setSpacing(0);
    // The scroll area takes ownership of the rows widget, which was made without a parent.
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);

    // Under the rows, scrolling with them.
    m_totalBox = new QWidget(rows);
    m_totalBox->setObjectName(QStringLiteral("paymentsTotalBox"));
    auto* total = new QHBoxLayout(m_totalBox);
    total->setContentsMargins(16, 12, 16, 12);
    auto* caption = new QLabel(QStringLiteral("المجموع"), m_totalBox);
    caption->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    total->addWidget(caption);
    total->addStretch();
    m_total = new QLabel(m_totalBox);
    m_total->setObjectName(QStringLiteral("paymentsTotal"));
    m_total->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    total->addWidget(m_total);
    ui::setTintedSurface(m_totalBox, ui::Theme::primary, 12);

    // The connection has to come before load(), which emits changed before it first waits. The
    // state starts as loading, so the first render() shows the ring. The task is not awaited here;
    // its result arrives through the same signal.
    connect(m_state, &PortalPaymentHistoryState::changed, this, &PortalPaymentHistorySheet::render);
    render();
    m_state->load();
}

// The installment is taken by value so that the coroutine holds its own copy. The backend is only
// referenced and must outlive the sheet.
QCoro::Task<> PortalPaymentHistorySheet::show(const QWidget* anchor, BackendClient& backend,
                                              RowMap installment)
{
    ui::SheetOptions options;
    options.initial = 0.75;
    options.min = 0.55;
    options.max = 0.92;
    options.cornerRadius = 24;
    options.dismissBelowMin = true;
    co_await ui::showBottomSheet(anchor, new PortalPaymentHistorySheet(backend, installment), options);
}

// One view is visible at a time. This relies on the state holding no payments after a failure: the
// list is shown for any payments without looking at failed(), so leftover rows would appear
// together with the error.
void PortalPaymentHistorySheet::render()
{
    const bool loading = m_state->loading();
    const RowList& payments = m_state->payments();
    m_loading->setVisible(loading);
    m_failed->setVisible(!loading && m_state->failed());
    m_empty->setVisible(!loading && !m_state->failed() && payments.isEmpty());
    m_list->setVisible(!loading && !payments.isEmpty());
    m_totalBox->setVisible(!loading && !payments.isEmpty());
    // Old rows may remain in the hidden list here; they are replaced the next time there are
    // payments to show.
    if (loading || payments.isEmpty())
        return;
    // takeAt hands over the layout item, and deleting the item does not delete its widget, so both
    // are deleted. Spacers have no widget, and deleting null does nothing. The total box is spared
    // because m_totalBox and m_total point into it for the life of the sheet.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget() != m_totalBox)
            delete item->widget();
        delete item;
    }
    QWidget* rows = m_rows->parentWidget();
    // Between two rows come 8, a divider and 8 again, so three payments get two dividers and none
    // follows the last row. The numbers follow the order of the state, so the newest payment is 1.
    for (int i = 0; i < payments.size(); ++i) {
        if (i > 0)
            m_rows->addSpacing(8);
        m_rows->addWidget(paymentRow(i + 1, payments.at(i), rows));
        if (i + 1 < payments.size()) {
            m_rows->addSpacing(8);
            m_rows->addWidget(ui::horizontalDivider(rows));
        }
    }
    m_rows->addSpacing(16);
    // The constructor only made the box a child of the rows widget; it joins the layout here.
    m_rows->addWidget(m_totalBox);
    // The stretch keeps a short list at the top of the sheet.
    m_rows->addStretch();
    m_total->setText(portalAmountText(m_state->total()));
}

} // namespace velto::portal
