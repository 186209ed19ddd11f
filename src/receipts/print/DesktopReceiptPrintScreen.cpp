/*
 * Shows a receipt preview on the desktop and carries its print, share, WhatsApp and settings
 * actions. The constructor builds the top bar, the scrolling preview and the bottom panel, then
 * connects them to a DesktopReceiptPrintState that holds the status text, the busy flag, the store
 * header and the switch's value. Changes travel one way: a press calls the state or starts a
 * coroutine, the state signals, and render() copies its values into the widgets. Actions that wait
 * are coroutines, and since the page may close meanwhile they test a guard or hold a QPointer
 * before touching it again.
 */
#include "receipts/print/DesktopReceiptPrintScreen.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "core/Money.h"
#include "receipts/DesktopReceiptPrintState.h"
#include "receipts/PaymentWhatsApp.h"
#include "receipts/print/PaymentReceiptView.h"
#include "receipts/print/UsbReceiptPrinter.h"
#include "receipts/settings/PrinterSettings.h"
#include "receipts/share/ReceiptShareDialog.h"
#include "ui/BackBar.h"
#include "ui/BusyButton.h"
#include "ui/BusyIndicator.h"
#include "ui/ClampedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/WhatsAppMark.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

// The preview box: as wide as a 58 mm roll's dots, whatever the roll.
constexpr int previewWidth = 384;
// Until the receipt has laid itself out the box keeps some height, so that there is always a
// receipt to capture.
constexpr int previewMinimumHeight = 120;

// The printer object lives in this coroutine's frame, so it lasts until the awaited print has
// finished. The parameters are taken by value for the same reason: the frame keeps its own copies
// after the caller has returned.
QCoro::Task<Status> printOnReceiptPrinter(QPointer<QWidget> boundary, ReceiptPrinterConnector* connector,
                                          ReceiptRoll roll, QString printerName)
{
    UsbReceiptPrinter printer(boundary, connector, roll);
    co_return co_await printer.printReceiptToUsb(std::move(printerName));
}

// The icon comes ready made as a QIcon, so FilledButton gets an empty icon name. That lets the
// WhatsApp mark, which is drawn rather than looked up by name, share this helper with the share
// icon.
QPushButton* barButton(const QString& text, const QColor& colour, const QIcon& icon, QWidget* parent)
{
    auto* button = new ui::FilledButton(text, colour, QString(), parent, 10);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    button->setMinimumHeight(40);
    return button;
}

} // namespace

// The order matters here. The state exists before any widget is built, the three build methods
// fill the member pointers that the connections below use, and start() runs last so that whatever
// the state signals from then on finds its slots connected.
DesktopReceiptPrintScreen::DesktopReceiptPrintScreen(AppContext& context, PaymentReceiptData data,
                                                     ReceiptRoll roll, QWidget* parent)
    : ui::Page(parent), m_context(context), m_data(std::move(data)),
      m_state(new DesktopReceiptPrintState(context, roll, this))
{
    setObjectName(roll == ReceiptRoll::Mm58 ? QStringLiteral("DesktopReceiptPrintScreen58")
                                            : QStringLiteral("DesktopReceiptPrintScreen80"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());

    // The bottom panel stands over the preview's lower part; the preview's room below the receipt
    // lets the receipt's end scroll up past it.
    auto* body = new QWidget(this);
    auto* stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    // A grid lets two widgets share one cell, so the preview fills the whole body and the panel
    // lies over its lower edge instead of taking height from it.
    stack->addWidget(buildPreview(roll), 0, 0);
    QWidget* panel = buildBottomPanel();
    stack->addWidget(panel, 0, 0, Qt::AlignBottom);
    // The two overlap, so the stacking order is set outright: the panel has to be in front to be
    // seen and pressed.
    panel->raise();
    layout->addWidget(body, 1);

    connect(m_state, &DesktopReceiptPrintState::changed, this, &DesktopReceiptPrintScreen::render);
    // The store header goes straight to the receipt view. render() does not touch it, so a header
    // that arrives late needs this signal of its own.
    connect(m_state, &DesktopReceiptPrintState::headerChanged, this,
            [this] { m_view->setHeader(m_state->storeHeader()); });
    connect(m_state, &DesktopReceiptPrintState::notice, this,
            [this](const Notice& n) { showNotice(this, n); });
    // Connected to clicked and not to toggled: setChecked() in render() emits no clicked, so a
    // value coming from the state is not sent back to it as if the user had chosen it.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_state->setInnerPrinter(on); });
    connect(m_whatsApp, &QPushButton::clicked, this, [this] { sendWhatsApp(); });
    connect(m_share, &QPushButton::clicked, this,
            [this] { showReceiptShareDialog(this, m_context, m_data.customerId, m_box, 5.0); });
    // The returned task is dropped here. A QCoro coroutine starts at once and runs on without its
    // task object, so the press returns to the event loop while the print goes on.
    connect(m_print, &QPushButton::clicked, this, [this] { printDesktopReceipt(); });
    connect(m_close, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_settings, &QPushButton::clicked, this, [this] { showPrinterSettings(); });

    // Shows the state's initial values before start() has had a chance to change them.
    render();
    m_state->start();
}

QWidget* DesktopReceiptPrintScreen::buildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("receiptTopBar"));
    ui::setSurface(bar, ui::Theme::white);
    ui::dropShadow(bar, 8, 0x22, 1);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(ui::backButton(this, ui::Theme::textColor, bar));
    // The inner printer choice the handheld screen also uses, named as it is there; a press on
    // the name turns the switch too.
    m_switch = new ui::ToggleSwitch(bar, 0.9);
    m_switch->setObjectName(QStringLiteral("innerPrinterSwitch"));
    auto* name = new QPushButton(QStringLiteral("طابعة داخلية"), bar);
    name->setObjectName(QStringLiteral("innerPrinterLabel"));
    name->setFont(ui::Theme::pixelFont(12, QFont::Bold));
    ui::makeTextButton(name, ui::Theme::textColor);
    // The switch carries no text of its own, so assistive tools are given the words of the button
    // beside it.
    m_switch->setAccessibleName(name->text());
    connect(name, &QPushButton::clicked, m_switch, &QAbstractButton::click);
    row->addWidget(m_switch);
    row->addWidget(name);
    row->addStretch(1);
    m_whatsApp = barButton(QStringLiteral("واتساب"), ui::Theme::green,
                           QIcon(ui::whatsAppMark(18, ui::Theme::white)), bar);
    m_whatsApp->setObjectName(QStringLiteral("whatsAppButton"));
    m_share = barButton(QStringLiteral("مشاركة"), ui::Theme::textColor,
                        ui::icon(QStringLiteral("share"), ui::Theme::white, 18), bar);
    m_share->setObjectName(QStringLiteral("shareButton"));
    row->addWidget(m_whatsApp);
    row->addWidget(m_share);
    // The height follows from the parts: buttons at least 40 high plus margins of 8 above and 8
    // below make 56.
    bar->setFixedHeight(56);
    return bar;
}

// The roll decides two things here, the box's padding and the form handed to the receipt view; the
// box's width is the same for both rolls.
QWidget* DesktopReceiptPrintScreen::buildPreview(ReceiptRoll roll)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("receiptPreviewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::mutedSurface);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 20, 0, 200);
    column->setSpacing(0);

    m_box = new QWidget(content);
    m_box->setObjectName(QStringLiteral("receiptPreviewBox"));
    ui::setSurface(m_box, ui::Theme::white);
    m_box->setFixedWidth(previewWidth);
    m_box->setMinimumHeight(previewMinimumHeight);
    auto* inside = new QVBoxLayout(m_box);
    // The box is fixed at 384 wide, so on the 80 mm form the margins leave 384 - 2 * 16 = 352 for
    // the receipt, while the 58 mm form gets the full 384.
    const int padding = roll == ReceiptRoll::Mm58 ? 0 : 16;
    inside->setContentsMargins(padding, padding, padding, padding);
    inside->setSpacing(0);
    m_view =
        new PaymentReceiptView(roll == ReceiptRoll::Mm58 ? ReceiptForm::Desktop58 : ReceiptForm::Desktop80,
                               m_data, std::nullopt, 384, m_box);
    m_view->setCreditLine(m_context.settings.creditLine);
    inside->addWidget(m_view);
    // When the receipt is shorter than the box's minimum height, the spare room gathers below it
    // and the receipt stays at the top.
    inside->addStretch(1);
    column->addWidget(m_box, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    // The scroll area takes ownership of the content, which was created without a parent. Qt wants
    // the content's layout in place before this call, so it comes last.
    scroll->setWidget(content);
    return scroll;
}

// Only builds the widgets and leaves the status text empty; render() fills it and chooses between
// icon and spinner. The buttons are connected in the constructor once all the parts exist.
QWidget* DesktopReceiptPrintScreen::buildBottomPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("receiptBottomPanel"));
    ui::setTopRoundedSurface(panel, ui::Theme::white, 20);
    ui::dropShadow(panel, 16, 0x26, -2);
    auto* outer = new QVBoxLayout(panel);
    // A desktop window has no bottom inset: the 20 below the buttons is all.
    outer->setContentsMargins(16, 14, 16, 20);
    // On a wide window the line and the buttons keep to one reading span.
    auto* content = new QWidget(panel);
    outer->addLayout(ui::readableColumn(content));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_statusIcon = ui::iconLabel(QStringLiteral("info_outline"), ui::Theme::secondaryText, 18, content);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_statusSpinner = new ui::BusyIndicator(content, 16, ui::Theme::primary);
    m_statusSpinner->setObjectName(QStringLiteral("statusSpinner"));
    m_statusSpinner->setStrokeWidth(2);
    // Icon and spinner are neighbours in the row, and a hidden widget takes no room in a layout.
    // Showing one while hiding the other makes them swap in the same place.
    m_statusSpinner->hide();
    m_status = new ui::ClampedLabel(2, content);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setFont(ui::Theme::pixelFont(13, QFont::DemiBold));
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setColour(ui::Theme::textColor);
    m_settings = new QPushButton(QStringLiteral("إعدادات الطابعة"), content);
    m_settings->setObjectName(QStringLiteral("printerSettingsButton"));
    m_settings->setFont(ui::Theme::pixelFont(13, QFont::Bold));
    ui::makeTextButton(m_settings, ui::Theme::primary);
    // Stays hidden until the state offers the settings, so it does not flash up before the first
    // render().
    m_settings->hide();
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_statusSpinner, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_settings, 0, Qt::AlignVCenter);
    column->addLayout(statusRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_print = new ui::BusyButton(QStringLiteral("طباعة"), content);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_print->setMinimumHeight(48);
    m_print->setCursor(Qt::PointingHandCursor);
    // Busy, it keeps its colour under the spinner.
    ui::makeFilled(m_print, ui::Theme::primary, 12, ui::Theme::primary);
    m_close = new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::red, QStringLiteral("close"), content);
    m_close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(m_print, 1);
    buttons->addWidget(m_close, 1);
    column->addLayout(buttons);
    return panel;
}

// Copies the state's current values afresh instead of tracking what changed, so it can run any
// number of times. The constructor calls it once and the state's changed signal calls it from then
// on.
void DesktopReceiptPrintScreen::render()
{
    const DesktopReceiptPrintState& s = *m_state;
    m_status->setText(s.status());
    const bool busy = s.isBusy();
    m_print->setBusy(busy);
    m_statusIcon->setVisible(!busy);
    m_statusSpinner->setVisible(busy);
    m_settings->setVisible(s.offersPrinterSettings());
    // After the user's own press the switch already stands where the state has it, so it is left
    // alone; it is set only when the two disagree.
    if (m_switch->isChecked() != s.innerPrinter())
        m_switch->setChecked(s.innerPrinter());
}

// Hands the state a job instead of printing here: the state calls it with a printer name, and the
// job knows the widget to capture, the connector and the roll.
QCoro::Task<> DesktopReceiptPrintScreen::printDesktopReceipt()
{
    // The box goes when the screen closes. The QPointer then turns null, where a plain pointer
    // held by a running job would dangle.
    const QPointer<QWidget> boundary(m_box);
    ReceiptPrinterConnector* connector = m_context.receiptPrinters;
    const ReceiptRoll roll = m_state->roll();
    // The lambda is not a coroutine itself. It passes its captures on as arguments, which the
    // coroutine copies into its own frame, so the print does not depend on the lambda staying
    // alive.
    const DesktopReceiptPrintState::PrintJob job = [boundary, connector, roll](QString name) {
        return printOnReceiptPrinter(boundary, connector, roll, std::move(name));
    };
    return m_state->printDesktopReceipt(job);
}

QCoro::Task<> DesktopReceiptPrintScreen::sendWhatsApp()
{
    const ui::PageGuard guard(this);
    // A copy held in the coroutine's frame stays valid through the wait even if the page, and
    // m_data with it, is destroyed.
    const PaymentReceiptData data = m_data;
    const double amount = parseAmount(data.amountPaid);
    const std::optional<Notice> notice = co_await sendPaymentWhatsApp(m_context, data, amount);
    // The guard comes before anything that uses this. An empty notice means there is nothing to
    // tell the user.
    if (guard.gone())
        co_return;
    if (notice)
        showNotice(this, *notice);
}

QCoro::Task<> DesktopReceiptPrintScreen::showPrinterSettings()
{
    const ui::PageGuard guard(this);
    const std::optional<PrinterType> type = co_await openPrinterSettings(this, m_context, ui::Theme::primary);
    // The guard is tested first because m_state is a child of this page and goes with it. Closing
    // the settings without a type leaves the current printer status as it was.
    if (guard.gone() || !type)
        co_return;
    co_await m_state->lookUpPrinter();
}

} // namespace velto::receipts
