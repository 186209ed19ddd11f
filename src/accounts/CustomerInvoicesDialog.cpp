/*
 * Lets the merchant preview or send the statements of one payment's customer, either for the
 * payment's own contract or for every contract of that customer. Each of the four actions is a
 * coroutine that raises its own flag, calls render to lock its box, waits, then lowers the flag
 * and renders again. A print action that found rows hands a preview to showPreview, which reports
 * it through a signal and closes the dialog. The static open sits around this as a loop: it shows
 * the dialog, pushes the preview it was given, and builds a fresh dialog afterwards. Because the
 * dialog or its screen can vanish during a wait, a page guard is asked before members are touched
 * again.
 */
#include "accounts/CustomerInvoicesDialog.h"

#include "accounts/CustomerInvoices.h"
#include "accounts/StatementPreviewScreen.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/views/IconBusyRing.h"
#include "common/views/NoticeSnackBar.h"
#include "receipts/documents/InstallmentStatements.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WhatsAppMark.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velto::accounts {

namespace {

// Shared by the two print buttons while they run; the send buttons keep their own text and show
// only the ring.
const QString kLoading = QStringLiteral("جاري التحميل...");

// Passes on the outcome of a send action; an empty notice shows nothing.
void tell(QWidget* on, const std::optional<Notice>& notice)
{
    if (notice)
        showNotice(on, *notice);
}

} // namespace

CustomerInvoicesDialog::CustomerInvoicesDialog(AppContext& context, RowMap payment, QWidget* parent)
    : QWidget(parent), m_context(context), m_payment(std::move(payment))
{
    setObjectName(QStringLiteral("CustomerInvoicesDialog"));
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(new ui::IconFigure(QStringLiteral("receipt_long"), ui::Theme::primary, 120,
                                         ui::IconFigure::Motion::Once, this),
                      0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QLabel* title = ui::centredLabel(QStringLiteral("طباعة فواتير العميل"), 20, QFont::Bold, this);
    layout->addWidget(title);
    layout->addSpacing(24);
    // The buttons start as children of the dialog and move into a frame once box adds them to its
    // layout.
    const auto button = [this](const QString& text, const QColor& colour, const QString& icon) {
        return new ui::FilledButton(text, colour, icon, this, 10);
    };
    ui::FilledButton* printOne =
        button(QStringLiteral("طباعة الفاتورة المحددة"), ui::Theme::primary, QStringLiteral("print"));
    ui::FilledButton* sendOne = button(QStringLiteral("إرسال الفاتورة واتساب"), ui::Theme::doneGreen, {});
    ui::FilledButton* printAll =
        button(QStringLiteral("طباعة جميع فواتير للعميل"), ui::Theme::primary, QStringLiteral("print"));
    ui::FilledButton* sendAll =
        button(QStringLiteral("إرسال جميع الفواتير واتساب"), ui::Theme::doneGreen, {});
    // The send buttons were created with an empty icon name, so their mark is set here as a
    // ready-drawn picture.
    for (ui::FilledButton* send : {sendOne, sendAll}) {
        send->setIcon(QIcon(ui::whatsAppMark(20, Qt::white)));
        send->setIconSize(QSize(20, 20));
    }
    m_printOne = printOne;
    m_sendOne = sendOne;
    m_printAll = printAll;
    m_sendAll = sendAll;
    m_printOneRing = new IconBusyRing(printOne);
    m_sendOneRing = new IconBusyRing(sendOne);
    m_printAllRing = new IconBusyRing(printAll);
    m_sendAllRing = new IconBusyRing(sendAll);
    layout->addWidget(box(m_printOne, m_sendOne));
    layout->addSpacing(12);
    layout->addWidget(box(m_printAll, m_sendAll));
    layout->addSpacing(16);
    m_close = new ui::FilledButton(QStringLiteral("اغلاق النافذة"), ui::Theme::cancelRed, {}, this, 10);
    m_close->setMinimumHeight(44);
    layout->addWidget(m_close);

    // The returned tasks are dropped on purpose of the call: a QCoro task starts at once and runs
    // on without its handle. That is why each action must check its guard after waiting, as the
    // dialog may be closed by then.
    connect(m_printOne, &QPushButton::clicked, this, [this] { printSelectedInvoice(); });
    connect(m_sendOne, &QPushButton::clicked, this, [this] { sendInvoiceSummaryWhatsApp(); });
    connect(m_printAll, &QPushButton::clicked, this, [this] { printAllCustomerInvoices(); });
    connect(m_sendAll, &QPushButton::clicked, this, [this] { sendAllInvoicesSummaryWhatsApp(); });
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // Sets the first texts, rings and enabled states from the flags, which all start false.
    render();
}

// Frames two buttons that lock together. Adding them to the column makes the frame their parent,
// so they are then laid out and destroyed with it.
QWidget* CustomerInvoicesDialog::box(QPushButton* first, QPushButton* second)
{
    auto* frame = new QWidget(this);
    frame->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(frame, ui::Theme::mutedSurface, 12, ui::Theme::divider);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    for (QPushButton* b : {first, second}) {
        b->setMinimumHeight(44);
        column->addWidget(b);
    }
    return frame;
}

// Derives the look of the four action buttons from the four flags alone, so an action changes a
// flag and calls this instead of touching buttons. The close button is left out and stays usable
// during a run.
void CustomerInvoicesDialog::render()
{
    m_printOne->setText(m_printingOne ? kLoading : QStringLiteral("طباعة الفاتورة المحددة"));
    m_printAll->setText(m_printingAll ? kLoading : QStringLiteral("طباعة جميع فواتير للعميل"));
    // A running action shows the small ring in place of its button's icon.
    m_printOneRing->setBusy(m_printingOne);
    m_sendOneRing->setBusy(m_sendingOne);
    m_printAllRing->setBusy(m_printingAll);
    m_sendAllRing->setBusy(m_sendingAll);
    // The lock goes by box: with m_sendingOne true, both buttons of the first box are disabled
    // while the two for all contracts can still be pressed.
    m_printOne->setEnabled(!m_printingOne && !m_sendingOne);
    m_sendOne->setEnabled(!m_printingOne && !m_sendingOne);
    m_printAll->setEnabled(!m_printingAll && !m_sendingAll);
    m_sendAll->setEnabled(!m_printingAll && !m_sendingAll);
}

// Runs until the dialog closes without a preview or the screen goes away. Each round copies the
// payment into a new dialog, so it must not be moved from here.
QCoro::Task<> CustomerInvoicesDialog::open(QWidget* screen, AppContext& context, RowMap payment)
{
    const ui::PageGuard guard(screen);
    ui::DialogOptions look;
    look.barrierDismissible = false;
    look.escapeDismissible = true;
    look.durationMs = 700;
    // A dialog covers every page, so it closes while its preview is shown and opens again (its
    // buttons free) when the merchant leaves the preview.
    for (;;) {
        auto* dialog = new CustomerInvoicesDialog(context, payment);
        // Shared by this coroutine and the slot, so it can still be read after the dialog is gone.
        // The QPointer starts null, which stands for "closed without a preview", and turns null
        // again if the preview is destroyed early.
        auto next = std::make_shared<QPointer<QWidget>>();
        connect(dialog, &CustomerInvoicesDialog::previewReady, dialog,
                [next](QWidget* preview) { *next = preview; });
        co_await ui::showDialog(screen, dialog, look);
        ui::Page* preview = qobject_cast<ui::Page*>(next->data());
        // The guard is asked first because looking up the navigator would use the screen, which
        // may have been destroyed while the dialog was up.
        ui::Navigator* navigator = guard.gone() ? nullptr : ui::Navigator::of(screen);
        if (!preview || !navigator) {
            // Without a navigator nobody takes over the preview, so it is freed here; after a
            // plain close the pointer is null and the delete does nothing.
            delete preview;
            co_return;
        }
        co_await navigator->push(preview);
        if (guard.gone())
            co_return;
    }
}

// The signal must come before the close: its slot stores the preview directly, and open reads that
// pointer as soon as the closed dialog lets it continue.
void CustomerInvoicesDialog::showPreview(QWidget* preview)
{
    emit previewReady(preview);
    ui::closeOverlay(this);
}

QCoro::Task<> CustomerInvoicesDialog::printSelectedInvoice()
{
    const ui::PageGuard guard(this);
    m_printingOne = true;
    render();
    // The rows are looked up with the stored user's id, or an empty one when none is stored, while
    // the statement header further down carries the user_id of the payment itself.
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    const receipts::StatementKey key{m_payment.text(QStringLiteral("customer_id")),
                                     m_payment.text(QStringLiteral("installment_id")),
                                     userId.value_or(QString())};
    Result<RowList> rows = co_await receipts::loadContractPayments(m_context, key);
    if (guard.gone())
        co_return;
    // The flag falls before the result is examined, so a failed or empty load also leaves the
    // dialog open with its buttons free.
    m_printingOne = false;
    render();
    if (!rows.ok())
        co_return;
    if (rows.value().isEmpty()) {
        showNotice(this, Notice::plain(QStringLiteral("لا توجد بيانات لعرضها")));
        co_return;
    }
    AppContext& context = m_context;
    const RowList payments = rows.value();
    const receipts::StatementKey header{key.customerId, key.installmentId,
                                        m_payment.text(QStringLiteral("user_id"))};
    // The build holds the context, the rows and the header but not this dialog, because
    // showPreview closes the dialog and the preview may call the build after that.
    const StatementPreviewScreen::Build build = [&context, payments, header]() {
        return receipts::installmentStatements(context, payments, header);
    };
    showPreview(new StatementPreviewScreen(m_context, build, receipts::StatementStyle::OneContract,
                                           ui::Theme::fontFamilies()));
}

// Works like printSelectedInvoice, but loads contracts by customer id alone and titles the
// statements with the name embedded in the payment.
QCoro::Task<> CustomerInvoicesDialog::printAllCustomerInvoices()
{
    const ui::PageGuard guard(this);
    m_printingAll = true;
    render();
    Result<RowList> contracts =
        co_await receipts::loadCustomerContracts(m_context, m_payment.text(QStringLiteral("customer_id")));
    if (guard.gone())
        co_return;
    m_printingAll = false;
    render();
    if (!contracts.ok())
        co_return;
    if (contracts.value().isEmpty()) {
        showNotice(this, Notice::plain(QStringLiteral("لا توجد أقساط للعميل")));
        co_return;
    }
    AppContext& context = m_context;
    const RowList rows = contracts.value();
    const QString name = m_payment.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    // As with the single statement, all that is captured must outlive the dialog: the rows and the
    // name are copies, the context is the application's own object.
    const StatementPreviewScreen::Build build = [&context, rows, name]() {
        return receipts::customerStatements(context, rows, name);
    };
    showPreview(new StatementPreviewScreen(m_context, build, receipts::StatementStyle::AllContracts,
                                           ui::Theme::fontFamilies()));
}

QCoro::Task<> CustomerInvoicesDialog::sendInvoiceSummaryWhatsApp()
{
    const ui::PageGuard guard(this);
    m_sendingOne = true;
    render();
    // The namespace is needed: inside the class the member of the same name hides the free
    // function that does the sending.
    const std::optional<Notice> notice = co_await accounts::sendInvoiceSummaryWhatsApp(m_context, m_payment);
    if (guard.gone())
        co_return;
    m_sendingOne = false;
    render();
    tell(this, notice);
}

// Uses its own flag, so it can run at the same time as an action of the first box.
QCoro::Task<> CustomerInvoicesDialog::sendAllInvoicesSummaryWhatsApp()
{
    const ui::PageGuard guard(this);
    m_sendingAll = true;
    render();
    const std::optional<Notice> notice =
        co_await accounts::sendAllInvoicesSummaryWhatsApp(m_context, m_payment);
    if (guard.gone())
        co_return;
    m_sendingAll = false;
    render();
    tell(this, notice);
}

} // namespace velto::accounts
