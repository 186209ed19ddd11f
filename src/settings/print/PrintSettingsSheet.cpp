/*
 * Shows the print settings dialog and carries its answer on to the printer settings or the receipt
 * data editor. The sheet only closes its overlay with a Choice; showPrintSettingsSheet awaits that
 * value and runs the matching action. Starting from openPrintSettings, printer choices pass
 * through followPrinterChoice, reopenPrinterSettings and finishPrinterChoice, each of the first
 * two showing the dialog again with the next one as its action. A Chain is copied from step to
 * step and refers to the anchor weakly, because the anchor may be destroyed while a dialog or
 * screen is open.
 */
#include "settings/print/PrintSettingsSheet.h"

#include "receipts/settings/PrinterSettings.h"
#include "settings/print/ReceiptInfoEditor.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

using receipts::PrinterType;

// The dialog's greatest width in pixels, also used when there is no surrounding window to measure.
constexpr int widest = 460;

// Builds a button whose face is made of child widgets in a layout: a round icon, two lines of text
// and a chevron. The caller gets the button itself and connects to its clicked signal.
QPushButton* actionRow(const QString& icon, const QString& title, const QString& subtitle,
                       const QColor& accent, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    // The title is drawn by a child label and the button has no text of its own, so a screen
    // reader needs the name set here.
    row->setAccessibleName(title);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(72);
    ui::makeLightButton(row, ui::Theme::textColor, 12);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    auto* mark = new QWidget(row);
    mark->setFixedSize(44, 44);
    // A radius of 22, half of the 44 pixel side, makes the square a circle.
    ui::setSurface(mark, accent, 22);
    auto* markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    markLayout->addWidget(ui::iconLabel(icon, ui::Theme::white, 22, mark), 0, Qt::AlignCenter);
    // Set on the icon's holder as well, because the loop over labels below does not reach a plain
    // QWidget.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* heading = ui::textLabel(title, 16, QFont::Bold, row);
    ui::setTextColour(heading, ui::Theme::textColor);
    QLabel* hint = ui::textLabel(subtitle, 13, QFont::Normal, row);
    ui::setTextColour(hint, ui::Theme::secondaryText);
    texts->addWidget(heading);
    texts->addWidget(hint);
    line->addLayout(texts, 1);
    // The chevron points onward in reading direction, which is left in a right-to-left layout.
    const bool rightToLeft = parent->layoutDirection() == Qt::RightToLeft;
    line->addWidget(
        ui::iconLabel(rightToLeft ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                      ui::Theme::grey, 24, row));
    // Lets hover and clicks fall through the labels to the button. The loop has to come after the
    // last label is added, since it only finds those that exist by then.
    for (QLabel* label : row->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

// The screens and values the chain of dialogs hands on from one dialog to the next.
struct Chain
{
    // Becomes null when the widget is destroyed, which the steps test before they use it.
    QPointer<QWidget> anchor;
    // Not owned; the context has to outlive the whole chain, including steps that run on after the
    // first dialog has closed.
    AppContext* context;
    QColor accent;
    // May be empty, so it is tested before the call.
    std::function<void()> rebuildTab;
};

// The chain is taken by value, as in the other steps here: a coroutine keeps its own copy of such
// a parameter, while a reference could dangle once the caller has moved on.
QCoro::Task<> openReceiptData(Chain chain)
{
    if (chain.anchor)
        co_await loadPrintSettings(chain.anchor, *chain.context, chain.accent);
}

ReceiptDataAction receiptDataOf(const Chain& chain)
{
    // The lambda is no coroutine itself. It hands its captured chain by value to one, so the
    // running task does not depend on the lambda still existing.
    return [chain] { return openReceiptData(chain); };
}

QCoro::Task<std::optional<PrinterType>> printerSettings(Chain chain, PrinterType type)
{
    // A missing anchor or navigator gives the same answer as leaving the printer settings without
    // a choice, so callers have one case to handle.
    ui::Navigator* navigator = chain.anchor ? ui::Navigator::of(chain.anchor) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    co_return co_await receipts::openPrinterSettings(*navigator, *chain.context, chain.accent, type);
}

// The third dialog's printer choice: the printer settings once more; a choice there rebuilds the
// settings tab.
QCoro::Task<> finishPrinterChoice(Chain chain, PrinterType type)
{
    const std::optional<PrinterType> chosen = co_await printerSettings(chain, type);
    if (chosen && chain.rebuildTab)
        chain.rebuildTab();
}

// The second dialog's printer choice: the printer settings with the type chosen; a choice there
// shows the third dialog.
QCoro::Task<> reopenPrinterSettings(Chain chain, PrinterType type)
{
    const std::optional<PrinterType> chosen = co_await printerSettings(chain, type);
    // The anchor is tested again after the wait, since it may have gone while the printer settings
    // were open.
    if (!chosen || !chain.anchor)
        co_return;
    const PrinterChosenAction next = [chain](PrinterType t) { return finishPrinterChoice(chain, t); };
    const ReceiptDataAction receipt = receiptDataOf(chain);
    co_await showPrintSettingsSheet(chain.anchor, *chain.context, chain.accent, receipt, next);
}

// The first dialog's printer choice: the dialog again (the type itself is not used).
QCoro::Task<> followPrinterChoice(Chain chain, PrinterType)
{
    if (!chain.anchor)
        co_return;
    const PrinterChosenAction next = [chain](PrinterType t) { return reopenPrinterSettings(chain, t); };
    const ReceiptDataAction receipt = receiptDataOf(chain);
    co_await showPrintSettingsSheet(chain.anchor, *chain.context, chain.accent, receipt, next);
}

} // namespace

// Lays out the sheet and connects its four ways out. Nothing is acted on here: each button closes
// the overlay, and the meaning lies in the value it passes.
PrintSettingsSheet::PrintSettingsSheet(QColor accent, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintSettingsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::secondaryText, 22));
    m_close->setIconSize(QSize(22, 22));
    m_close->setFixedSize(36, 36);
    ui::makeBare(m_close);
    header->addStretch();
    header->addWidget(ui::iconLabel(QStringLiteral("print"), accent, 44, this));
    header->addStretch();
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    QLabel* title = ui::centredLabel(QStringLiteral("إعدادات الطباعة"), 20, QFont::Bold, this);
    title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(title, accent);
    column->addWidget(title);
    QLabel* subtitle = ui::centredLabel(QStringLiteral("اختر الإجراء المطلوب"), 14, QFont::Normal, this);
    ui::setTextColour(subtitle, ui::Theme::secondaryText);
    column->addWidget(subtitle);

    auto* card = new QWidget(this);
    ui::setSurface(card, ui::Theme::background, 14, ui::Theme::divider);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(4);
    m_printer = actionRow(QStringLiteral("print"), QStringLiteral("تعديل إعدادات الطابعة"),
                          QStringLiteral("اختيار نوع الطابعة وضبط الإعدادات"), accent, card);
    m_printer->setObjectName(QStringLiteral("printerSettings"));
    m_receipt = actionRow(QStringLiteral("receipt_long"), QStringLiteral("تعديل بيانات الوصل"),
                          QStringLiteral("تخصيص معلومات الوصل ومظهره"), accent, card);
    m_receipt->setObjectName(QStringLiteral("receiptData"));
    rows->addWidget(m_printer);
    rows->addWidget(ui::horizontalDivider(card));
    rows->addWidget(m_receipt);
    column->addWidget(card);

    m_cancel = new ui::PushButton(QStringLiteral("إلغاء"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setMinimumHeight(46);
    m_cancel->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    ui::makeOutlined(m_cancel, ui::Theme::grey, 12);
    column->addWidget(m_cancel);

    // Closing without a value leaves showPrintSettingsSheet with an invalid QVariant, which it
    // takes as leaving. The two action rows pass their Choice as an int instead.
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_printer, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, int(Choice::Printer)); });
    connect(m_receipt, &QPushButton::clicked, this,
            [this] { ui::closeOverlay(this, int(Choice::ReceiptData)); });
}

// Leaves 80 pixels of the surrounding window's width free, within 300 to 460. A window 1000 wide
// gives 460, one 400 wide gives 320, and one 350 wide gives 300 rather than 270.
QSize PrintSettingsSheet::sizeHint() const
{
    const QWidget* frame = window();
    // window() returns the sheet itself while it is not inside another window, and measuring its
    // own width would make the hint depend on itself.
    const int available = frame && frame != this ? frame->width() - 80 : widest;
    const int width = std::max(300, std::min(widest, available));
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the width just
    // chosen.
    return {width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                 : layout()->sizeHint().height()};
}

QCoro::Task<> showPrintSettingsSheet(QWidget* anchor, AppContext& context, QColor accent,
                                     ReceiptDataAction receiptData, PrinterChosenAction printerChosen)
{
    // The raw anchor must not be used after the first wait; this guarded pointer replaces it.
    const QPointer<QWidget> on(anchor);
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    // Goes round again only when the printer settings are left without a choice; all other
    // outcomes return.
    for (;;) {
        if (!on)
            co_return;
        // Each turn makes a new sheet, as the one before has closed with its overlay.
        const QVariant chosen = co_await ui::showDialog(on, new PrintSettingsSheet(accent), options);
        // An invalid value means the dialog was left without an action. The anchor is tested too,
        // because the next step looks up its navigator.
        if (!chosen.isValid() || !on)
            co_return;
        // The dialog is done once it has closed; the action it closed for runs on by itself.
        if (chosen.toInt() == int(PrintSettingsSheet::Choice::ReceiptData)) {
            (void)receiptData();
            co_return;
        }
        // The printer settings stand in the dialog's place; left without a choice, the same dialog
        // comes back.
        ui::Navigator* navigator = ui::Navigator::of(on);
        if (!navigator)
            co_return;
        const std::optional<PrinterType> type =
            co_await receipts::openPrinterSettings(*navigator, context, accent);
        if (!type)
            continue;
        (void)printerChosen(*type);
        co_return;
    }
}

QCoro::Task<> openPrintSettings(QWidget* anchor, AppContext& context, QColor accent,
                                std::function<void()> rebuildTab)
{
    // The chain is copied into both actions and so outlives this coroutine. If a type is chosen
    // every time, the printer settings open five times: once from the first dialog, twice from the
    // second and twice from the third, and then rebuildTab runs.
    const Chain chain{anchor, &context, accent, std::move(rebuildTab)};
    const PrinterChosenAction next = [chain](PrinterType t) { return followPrinterChoice(chain, t); };
    const ReceiptDataAction receipt = receiptDataOf(chain);
    co_await showPrintSettingsSheet(anchor, context, accent, receipt, next);
}

} // namespace velto::settings
