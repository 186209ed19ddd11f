#include "receipts/print/MobileReceiptPrintScreen.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "core/Money.h"
#include "receipts/MobileReceiptPrintState.h"
#include "receipts/PaymentWhatsApp.h"
#include "receipts/print/HandheldPrintPanel.h"
#include "receipts/print/HandheldReceiptBar.h"
#include "receipts/print/PaymentReceiptView.h"
#include "receipts/print/PrintErrorDialog.h"
#include "receipts/print/ReceiptStage.h"
#include "receipts/share/ReceiptShareDialog.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

// Room above the receipt, and below it so that its end can be scrolled clear of the panel.
constexpr int kSpaceAbove = 20;
constexpr int kSpaceBelow = 200;
// The least room kept at each side of a receipt scaled down to a narrow window.
constexpr int kSideRoom = 8;

} // namespace

MobileReceiptPrintScreen::MobileReceiptPrintScreen(AppContext& context, PaymentReceiptData data,
                                                   QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new MobileReceiptPrintState(context, std::move(data), this))
{
    setObjectName(QStringLiteral("MobileReceiptPrintScreen"));
    ui::setSurface(this, ui::Theme::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new HandheldReceiptBar(this);
    m_bar->addBackButton(this);
    page->addWidget(m_bar);

    auto* body = new QWidget(this);
    auto* layers = new QGridLayout(body);
    layers->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("receiptArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::white);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, kSpaceAbove, 0, kSpaceBelow);
    column->setSpacing(0);

    // The receipt lays itself out at the text scale of 1.0 whatever the application's text size,
    // and always right to left: it stands in a scene of its own, outside the window's tree.
    m_boundary = new QWidget;
    m_boundary->setObjectName(QStringLiteral("receiptBoundary"));
    m_boundary->setLayoutDirection(Qt::RightToLeft);
    m_boundary->setFont(ui::Theme::font());
    m_boundary->setAutoFillBackground(true);
    QPalette white = m_boundary->palette();
    white.setColor(QPalette::Window, ui::Theme::white);
    m_boundary->setPalette(white);
    auto* box = new QVBoxLayout(m_boundary);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_view = new PaymentReceiptView(ReceiptForm::HandheldNarrow, m_state->data(), std::nullopt,
                                    MobileReceiptPrintState::narrowWidth, m_boundary);
    m_view->setCreditLine(context.settings.creditLine);
    box->addWidget(m_view);
    m_boundary->setFixedWidth(MobileReceiptPrintState::narrowWidth);
    m_shownWidth = MobileReceiptPrintState::narrowWidth;
    m_stage = new ReceiptStage(m_boundary, content);
    m_stage->setObjectName(QStringLiteral("receiptStage"));
    // The receipt is on screen once the stage has drawn its scene: the receipt's own widgets cover
    // the boundary, which is then never painted itself.
    m_stage->viewport()->installEventFilter(this);
    column->addWidget(m_stage, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch();
    m_scroll->setWidget(content);
    m_scroll->viewport()->installEventFilter(this);
    layers->addWidget(m_scroll, 0, 0);

    m_panel = new HandheldPrintPanel(body);
    layers->addWidget(m_panel, 0, 0, Qt::AlignBottom);
    m_panel->raise();
    page->addWidget(body, 1);
    // The bar's shadow falls over the receipt area.
    m_bar->raise();

    connect(m_state, &MobileReceiptPrintState::changed, this, &MobileReceiptPrintScreen::render);
    connect(m_bar, &HandheldReceiptBar::builtInPrinterAsked, this,
            [this](bool on) { (void)m_state->chooseBuiltInPrinter(on); });
    connect(m_bar, &HandheldReceiptBar::widthAsked, this,
            [this](int width) { (void)m_state->chooseReceiptWidth(width); });
    connect(m_bar, &HandheldReceiptBar::whatsAppAsked, this, [this] { sendWhatsApp(); });
    connect(m_bar, &HandheldReceiptBar::shareAsked, this, [this] { shareReceipt(); });
    connect(m_panel, &HandheldPrintPanel::primaryAsked, this, &MobileReceiptPrintScreen::printAgain);
    connect(m_panel, &HandheldPrintPanel::closeAsked, this, [this] { finish(); });
    render();
    QTimer::singleShot(0, this, &MobileReceiptPrintScreen::open);
}

bool MobileReceiptPrintScreen::receiptShown() const
{
    return m_painted && m_boundary->width() > 0 && m_boundary->height() > 0;
}

void MobileReceiptPrintScreen::open()
{
    m_state->loadReceiptWidth();
    m_state->loadBuiltInPrinter();
    prepareBluetooth(this);
    loadHeaderThenPrint();
}

QCoro::Task<> MobileReceiptPrintScreen::loadHeaderThenPrint()
{
    const ui::PageGuard guard(this);
    const bool loaded = co_await m_state->loadHeader();
    if (guard.gone() || !loaded)
        co_return;
    // The print waits for the receipt to be on screen with the header, so that the image has it.
    while (true) {
        co_await pauseFor(std::chrono::milliseconds(100));
        if (guard.gone())
            co_return;
        if (receiptShown())
            break;
    }
    printReceiptBluetooth(this);
    render();
}

void MobileReceiptPrintScreen::printAgain()
{
    // The buttons stay enabled while a run is busy: a press starts another run beside it.
    if (m_state->builtInPrinter())
        printReceiptBuiltIn(this);
    else
        printReceiptBluetooth(this);
}

void MobileReceiptPrintScreen::render()
{
    m_bar->showChoices(m_state->builtInPrinter(), m_state->receiptWidth());
    m_panel->showStatus(m_state->busy(), m_state->status(), m_state->builtInPrinter());
    const int width = m_state->receiptWidth();
    if (width != m_shownWidth) {
        m_shownWidth = width;
        const bool wide = m_state->wideReceipt();
        m_boundary->setFixedWidth(wide ? MobileReceiptPrintState::wideWidth : width);
        m_view->setForm(wide ? ReceiptForm::HandheldWide : ReceiptForm::HandheldNarrow, width);
    }
    if (m_state->header() && !m_headerShown) {
        m_headerShown = true;
        m_view->setHeader(m_state->header());
    }
}

bool MobileReceiptPrintScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stage->viewport() && event->type() == QEvent::Paint)
        m_painted = true;
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_stage->setAvailableWidth(std::max(1, m_scroll->viewport()->width() - 2 * kSideRoom));
    return ui::Page::eventFilter(watched, event);
}

QCoro::Task<> MobileReceiptPrintScreen::showPrintError(QString title, QString message)
{
    if (!isMounted())
        co_return;
    co_await PrintErrorDialog::showError(this, title, message);
}

QCoro::Task<> MobileReceiptPrintScreen::sendWhatsApp()
{
    const ui::PageGuard guard(this);
    AppContext& context = m_context;
    const PaymentReceiptData data = m_state->data();
    // The opener writes the amount with thousands separators ("25,000").
    const double amountPaid = parseAmount(data.amountPaid);
    const std::optional<Notice> notice = co_await sendPaymentWhatsApp(context, data, amountPaid);
    if (guard.gone() || !notice)
        co_return;
    showNotice(this, *notice);
}

QCoro::Task<> MobileReceiptPrintScreen::shareReceipt()
{
    const QString customerId = m_state->data().customerId;
    co_await showReceiptShareDialog(this, m_context, customerId, m_boundary, 3.0);
}

} // namespace velto::receipts
