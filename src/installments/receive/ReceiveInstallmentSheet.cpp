#include "installments/receive/ReceiveInstallmentSheet.h"

#include "common/AppContext.h"
#include "common/views/PresentationPieces.h"
#include "core/Clock.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/PaymentSaveErrorDialog.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveDateField.h"
#include "installments/receive/ReceiveDatePicking.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "installments/receive/ReceiveNoteFields.h"
#include "installments/receive/SheetDragHandle.h"
#include "ui/BusyButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/ShadowLayer.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

std::optional<QString> shownValue(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A row of the sheet holding two pieces side by side.
QWidget* sideBySide(QHBoxLayout*& layout)
{
    auto* box = new QWidget;
    layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return box;
}

} // namespace

ReceiveInstallmentSheet::ReceiveInstallmentSheet(QWidget* screen, ReceiveInstallmentFlow& flow,
                                                 QWidget* parent)
    : QWidget(parent), m_screen(screen), m_flow(&flow)
{
    setObjectName(QStringLiteral("ReceiveInstallmentSheet"));
    QLabel* title = ui::centredLabel(QStringLiteral("استلام قسط"), 22, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::primary);
    QWidget* body = nullptr;
    QVBoxLayout* column = receiveSheetColumn(this, title, body);

    m_amount = new ReceiveAmountCard(flow.fields().monthlyAmount);
    connect(m_amount, &ReceiveAmountCard::textChanged, this, [this](const QString& text) {
        if (m_flow)
            m_flow->fields().monthlyAmount = text;
    });
    m_notes = new ReceiveNoteFields(this);
    connect(m_notes, &ReceiveNoteFields::noteChanged, this, [this](const QString& note) {
        if (m_flow)
            m_flow->fields().note = note;
    });
    const QList<QWidget*> sections{buildParties(), buildSums(),    buildDates(),
                                   m_amount,       m_notes->row(), m_notes->field()};
    addReceiveSections(column, m_screen, sections, m_amount);

    m_confirm = receiveConfirmButton(QStringLiteral("تأكيد استلام القسط"), body);
    m_confirm->setObjectName(QStringLiteral("confirmReceive"));
    m_confirm->setIcon(ui::icon(QStringLiteral("check_circle"), ui::Theme::white, 22));
    // The flow's busy flag, not the button, decides when it is busy: a sheet opened again during a
    // save shows it too.
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    column->addWidget(m_confirm);
    column->addStretch();

    m_notes->setShown(false);
    connect(&flow, &ReceiveInstallmentFlow::changed, this, &ReceiveInstallmentSheet::showBusy);
    showBusy();
}

QWidget* ReceiveInstallmentSheet::buildParties()
{
    const RowMap& row = m_flow->row();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("receiveParties"));
    ui::setSurface(box, ui::Theme::mutedSurface, 14, ui::Theme::divider);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    const QString name = row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    layout->addWidget(
        views::labelValueRow(QStringLiteral("اسم العميل"), shownValue(name), QStringLiteral("person"), box));
    layout->addWidget(views::labelValueRow(QStringLiteral("الصنف"),
                                           shownValue(row.text(QStringLiteral("item_type"))),
                                           QStringLiteral("inventory_2"), box));
    return box;
}

QWidget* ReceiveInstallmentSheet::buildSums()
{
    QHBoxLayout* layout = nullptr;
    QWidget* box = sideBySide(layout);
    const ReceiveFields& fields = m_flow->fields();
    layout->addWidget(views::statCard(fields.totalWithInterest, ui::Theme::indigo,
                                      QStringLiteral("account_balance_wallet"),
                                      QStringLiteral("المبلغ الكلي"), box),
                      1);
    layout->addWidget(views::statCard(fields.remainingAmount, ui::Theme::dueOrange,
                                      QStringLiteral("hourglass_bottom"), QStringLiteral("المبلغ المتبقي"),
                                      box),
                      1);
    return box;
}

QWidget* ReceiveInstallmentSheet::buildDates()
{
    QHBoxLayout* layout = nullptr;
    QWidget* box = sideBySide(layout);
    const ReceiveHost host = m_flow->host();
    m_paymentDate =
        new ReceiveDateField(host, QStringLiteral("تاريخ الدفع"), m_flow->fields().paymentDate, box);
    m_paymentDate->setObjectName(QStringLiteral("paymentDateField"));
    // The delegate's sheet names the due date without the word for date.
    const QString dueLabel = host == ReceiveHost::DelegateWindow ? QStringLiteral(" الاستحقاق")
                                                                 : QStringLiteral("تاريخ الاستحقاق");
    m_dueDate = new ReceiveDateField(host, dueLabel, m_flow->fields().dueDate, box);
    m_dueDate->setObjectName(QStringLiteral("dueDateField"));
    layout->addWidget(m_paymentDate, 1);
    layout->addWidget(m_dueDate, 1);
    connect(m_paymentDate, &ReceiveDateField::tapped, this, [this] { pickDate(m_paymentDate, true); });
    connect(m_dueDate, &ReceiveDateField::tapped, this, [this] { pickDate(m_dueDate, false); });
    return box;
}

QCheckBox* ReceiveInstallmentSheet::noteCheck() const
{
    return m_notes->check();
}

QPlainTextEdit* ReceiveInstallmentSheet::noteEdit() const
{
    return m_notes->edit();
}

void ReceiveInstallmentSheet::showBusy()
{
    if (!m_flow)
        return;
    const bool busy = m_flow->isSavingPayment();
    if (busy == m_confirm->isBusy())
        return;
    m_confirm->setIcon(busy ? QIcon() : ui::icon(QStringLiteral("check_circle"), ui::Theme::white, 22));
    m_confirm->setBusy(busy);
}

QCoro::Task<> ReceiveInstallmentSheet::pickDate(ReceiveDateField* field, bool paymentDate)
{
    if (!m_flow)
        co_return;
    // A tap on a date field first takes the focus away from the other fields.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const QDate today = m_flow->context().clock.now().date();
    // The due date opens a month ahead whatever the field holds.
    const QDate initial = paymentDate ? today : today.addDays(30);
    const QPointer<ReceiveInstallmentSheet> self(this);
    const ReceiveHost host = m_flow->host();
    const std::optional<QString> picked = co_await pickReceiveDate(m_screen, host, initial);
    if (!self || !picked || !m_flow)
        co_return;
    field->setText(*picked);
    ReceiveFields& fields = m_flow->fields();
    (paymentDate ? fields.paymentDate : fields.dueDate) = *picked;
}

QCoro::Task<> ReceiveInstallmentSheet::confirm()
{
    if (!m_flow || m_flow->isSavingPayment())
        co_return;
    // The sheet may be closed while the save runs; what follows the await uses only these.
    const QPointer<QWidget> screen = m_screen;
    const QPointer<ReceiveInstallmentFlow> flow = m_flow;
    const QPointer<ReceiveInstallmentSheet> self(this);
    const ui::WriteHold hold(this);
    const PaymentOutcome outcome = co_await flow->savePayment();
    if (!screen || !flow)
        co_return;
    QWidget* sheet = self && !ui::isInClosedOverlay(self) ? self.data() : nullptr;
    showPaymentOutcome(screen, *flow, sheet, outcome);
}

void ReceiveInstallmentSheet::mousePressEvent(QMouseEvent* event)
{
    // A tap on the sheet outside a field takes the keyboard focus away.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void showPaymentOutcome(QWidget* screen, ReceiveInstallmentFlow& flow, QWidget* sheet,
                        const PaymentOutcome& outcome)
{
    switch (outcome.kind) {
    case PaymentOutcome::Kind::Busy:
        return;
    case PaymentOutcome::Kind::Refused:
        PaymentRefusalDialog::show(screen, outcome.text);
        return;
    case PaymentOutcome::Kind::Notice:
        views::showQuickErrorSnack(screen, outcome.text);
        return;
    case PaymentOutcome::Kind::Failed:
        PaymentSaveErrorDialog::show(screen);
        return;
    case PaymentOutcome::Kind::Saved:
        if (sheet)
            ui::closeOverlay(sheet);
        PaymentSavedDialog::show(screen, flow, outcome.receipt);
        return;
    }
}

QVBoxLayout* receiveSheetColumn(QWidget* sheet, QLabel* title, QWidget*& body)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* handle = new SheetDragHandle(sheet);
    layout->addWidget(handle);
    QObject::connect(handle, &SheetDragHandle::flicked, sheet, [sheet] { ui::closeOverlay(sheet); });
    title->setParent(sheet);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(ui::horizontalDivider(sheet));

    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("receiveBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body = new QWidget;
    ui::setSurface(body, ui::Theme::background);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    return column;
}

void addReceiveSections(QVBoxLayout* column, QWidget* screen, const QList<QWidget*>& sections,
                        ReceiveAmountCard* amount)
{
    for (int i = 0; i < sections.size(); ++i) {
        QWidget* slot = views::staggeredSlideIn(screen, sections.at(i), i);
        if (sections.at(i) == amount)
            amount->shakeAlong(slot);
        column->addWidget(slot);
    }
}

ui::BusyButton* receiveConfirmButton(const QString& text, QWidget* body)
{
    auto* button = new ui::BusyButton(text, body);
    button->setMinimumHeight(52);
    button->setFont(ui::Theme::pixelFont(17, QFont::Bold));
    ui::makeFilled(button, ui::Theme::primary, 14, ui::Theme::grey);
    ui::shadowBehind(button, 14, 14, 60, 3);
    return button;
}

ui::SheetOptions receiveSheetOptions(ReceiveHost host)
{
    ui::SheetOptions options;
    options.initial = 0.85;
    options.min = 0.5;
    options.max = 0.95;
    // The contract screens let the sheet rest half open or nearly full; the home tab's lists also
    // let it rest at its tallest.
    options.snapSizes =
        host == ReceiveHost::DailyLists ? QList<qreal>{0.5, 0.85, 0.95} : QList<qreal>{0.5, 0.85};
    options.handle = false; // the sheet's own handle closes it on a flick
    return options;
}

QCoro::Task<> showReceiveInstallmentSheet(QWidget* screen, ReceiveInstallmentFlow& flow, RowMap row)
{
    const QPointer<QWidget> on(screen);
    const QPointer<ReceiveInstallmentFlow> kept(&flow);
    const SheetOpening opening = co_await flow.prepare(std::move(row));
    if (!on || !kept)
        co_return;
    if (!opening.ready) {
        if (!opening.notice.isEmpty())
            views::showQuickErrorSnack(on, opening.notice);
        co_return;
    }
    const ui::SheetOptions options = receiveSheetOptions(kept->host());
    auto* sheet = new ReceiveInstallmentSheet(on, *kept);
    // Completes once the sheet is open; the sheet's own task runs until it closes.
    ui::showBottomSheet(on, sheet, options);
}

} // namespace velto::installments
