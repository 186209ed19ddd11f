/*
 * Builds the network printer sheet and drives it from a WifiPrinterSetupState.
 * openWifiPrinterSetup() creates the state, waits for its load() and only then builds the sheet,
 * because the constructor reads the stored row and the starting texts just once. A click on save
 * or test hands the field texts to the state, which answers through two signals: changed, which
 * render() turns into button states, and notice, which is shown as it comes. A successful save
 * closes the overlay with true, and that value travels back to the caller of
 * openWifiPrinterSetup().
 */
#include "receipts/settings/WifiPrinterSetupSheet.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/ExternalUrl.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/WorkingButton.h"
#include "core/Diagnostics.h"
#include "core/WhatsApp.h"
#include "receipts/settings/WifiPrinterSetupState.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WhatsAppMark.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

// Step 5 names the port 9100 as plain text. It is not tied to WifiPrinterSetupState::DefaultPort,
// so a change of the default has to be made here as well.
const QString steps =
    QStringLiteral("⚡ خطوات الطباعة:\n1. اربط الطابعة على نفس شبكة WiFi.\n"
                   "2. ادخل إلى إعدادات الطابعة وشوف الـ IP.\n3. ثبّت الـ IP حتى لا يتغيّر.\n"
                   "4. أدخل الـ IP هنا.\n5. الطباعة تتم عبر بروتوكول Socket على المنفذ 9100.");

QWidget* stepsBox(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("wifiSteps"));
    ui::setSurface(box, ui::Theme::skyMist, 12, ui::Theme::tint(ui::Theme::blue, 90));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // The icon stays at the top, level with the first line, while the text beside it takes the
    // remaining width and runs over several lines.
    row->addWidget(ui::iconLabel(QStringLiteral("info"), ui::Theme::blue, 24, box), 0, Qt::AlignTop);
    QLabel* text = ui::textLabel(steps, 14, QFont::Medium, box);
    ui::setTextColour(text, ui::Theme::navy);
    row->addWidget(text, 1);
    return box;
}

ui::SheetOptions sheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.95;
    options.cornerRadius = 22;
    options.handleSize = QSize(60, 5);
    return options;
}

} // namespace

WifiPrinterSetupSheet::WifiPrinterSetupSheet(AppContext& context, WifiPrinterSetupState* state,
                                             QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state), m_title(nullptr)
{
    setObjectName(QStringLiteral("WifiPrinterSetupSheet"));
    // From here on the state lives and dies with the sheet. Until this call it has no parent, and
    // openWifiPrinterSetup() has to delete it itself.
    m_state->setParent(this);
    // Decides between the wording for editing and the one for a first set-up. It is read once, so
    // a row that arrives after construction changes neither the title nor the save button.
    const bool stored = m_state->storedRow().has_value();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::background);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(14);

    m_title =
        ui::centredLabel(stored ? QStringLiteral("تعديل إعدادات WiFi") : QStringLiteral("إعداد طباعة WiFi"),
                         20, QFont::Bold, content);
    m_title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(m_title, ui::Theme::textColor);
    column->addWidget(m_title);
    QLabel* intro = ui::centredLabel(
        QStringLiteral("حتى تتمكن طابعتك من استلام الوصل، يجب أن تكون مرتبطة بنفس شبكة الإنترنت."), 14,
        QFont::Normal, content);
    ui::setTextColour(intro, ui::Theme::secondaryText);
    column->addWidget(intro);
    column->addWidget(stepsBox(content));

    auto* ip = new ui::LabelledField(QStringLiteral("IP الطابعة"), QStringLiteral("lan"), content);
    m_ip = ip->edit();
    m_ip->setObjectName(QStringLiteral("ipField"));
    m_ip->setPlaceholderText(QStringLiteral("مثال: 192.168.1.120"));
    m_ip->setText(m_state->initialIp());
    column->addWidget(ip);
    auto* port = new ui::LabelledField(QStringLiteral("Port"), QString(), content);
    m_port = port->edit();
    m_port->setObjectName(QStringLiteral("portField"));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    // Holds the stored port, or 9100 when there is no stored one. The digits-only hint above just
    // steers on-screen keyboards; the real check is portOf(), run at save and test.
    m_port->setText(m_state->initialPort());
    column->addWidget(port);
    // An address and a port read left to right in a right-to-left form.
    for (QLineEdit* edit : {m_ip, m_port})
        edit->setLayoutDirection(Qt::LeftToRight);

    m_save = new views::WorkingButton(
        stored ? QStringLiteral("تعديل الإعدادات") : QStringLiteral("حفظ الإعدادات"),
        QStringLiteral("جاري الحفظ..."), ui::icon(QStringLiteral("save"), ui::Theme::white, 20),
        ui::Theme::white, content);
    m_save->setObjectName(QStringLiteral("saveWifi"));
    m_save->setFixedHeight(50);
    m_save->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_save->setCursor(Qt::PointingHandCursor);
    ui::makeFilled(m_save, ui::Theme::primary, 12, ui::Theme::grey);
    column->addWidget(m_save);

    m_test = new views::WorkingButton(QStringLiteral("فحص الطابعة"), QStringLiteral("جاري الفحص..."),
                                      ui::icon(QStringLiteral("print"), ui::Theme::primary, 20),
                                      ui::Theme::primary, content);
    m_test->setObjectName(QStringLiteral("testWifi"));
    m_test->setFixedHeight(50);
    m_test->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    ui::makeOutlined(m_test, ui::Theme::primary, 12);
    column->addWidget(m_test);

    m_help = new QPushButton(QStringLiteral("تحتاج مساعدة؟ تواصل معنا على واتساب"), content);
    m_help->setObjectName(QStringLiteral("wifiHelp"));
    m_help->setIcon(QIcon(ui::whatsAppMark(20, ui::Theme::green)));
    m_help->setIconSize(QSize(20, 20));
    m_help->setFont(ui::Theme::pixelFont(15, QFont::Medium));
    ui::makeTextButton(m_help, ui::Theme::green);
    column->addWidget(m_help, 0, Qt::AlignHCenter);

    scroll->setContent(content);
    layout->addWidget(scroll);

    // The lambdas drop the returned task. A QCoro task starts at once and runs on without its Task
    // object, so the click handler returns at the first suspension and the window stays
    // responsive.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_test, &QPushButton::clicked, this, [this] { test(); });
    connect(m_help, &QPushButton::clicked, this, &WifiPrinterSetupSheet::openHelp);
    connect(m_state, &WifiPrinterSetupState::changed, this, &WifiPrinterSetupSheet::render);
    connect(m_state, &WifiPrinterSetupState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    // The changed signal of load() was sent before these connections existed, so the first button
    // states are set by hand.
    render();
}

// The working look belongs to the button whose action runs, but both are disabled: with isSaving()
// true and isTesting() false, save shows its working text and test is merely greyed out. The help
// button stays usable throughout.
void WifiPrinterSetupSheet::render()
{
    m_save->setWorking(m_state->isSaving());
    m_test->setWorking(m_state->isTesting());
    const bool busy = m_state->isBusy();
    m_save->setEnabled(!busy);
    m_test->setEnabled(!busy);
}

// The guard and the hold are locals of the coroutine, so they last until it ends, across the wait.
// After the wait the guard is asked first, because the sheet may have been destroyed meanwhile. An
// unsuccessful save leaves the sheet open with its texts, and the state has already given the
// reason through notice.
QCoro::Task<> WifiPrinterSetupSheet::save()
{
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    const bool saved = co_await m_state->saveWifiPrinter(m_ip->text(), m_port->text());
    if (guard.gone() || !saved)
        co_return;
    ui::closeOverlay(this, true);
}

// Needs no guard, since nothing of the sheet is used after the wait; the state reports the outcome
// through its own signals.
QCoro::Task<> WifiPrinterSetupSheet::test()
{
    co_await m_state->testNetworkPrinter(m_ip->text(), m_port->text());
}

void WifiPrinterSetupSheet::openHelp()
{
    // The message is Arabic, so the link is passed on fully percent-encoded below. A notice
    // appears only when opening it fails.
    const QUrl link =
        buildWhatsAppLink(m_context.settings.supportWhatsAppNumber,
                          QStringLiteral("احتاج مساعدة بإعداد طابعة WiFi"), m_context.settings.whatsAppHost);
    if (const Status opened = openExternalUrl(m_context.links, link.toString(QUrl::FullyEncoded)); !opened) {
        showNotice(this, Notice::failure(errorDescription(opened.error())));
    }
}

QCoro::Task<bool> openWifiPrinterSetup(QWidget* anchor, AppContext& context, DevicePlatform platform)
{
    const QPointer<QWidget> on(anchor);
    auto* state = new WifiPrinterSetupState(context, platform);
    // The anchor can be destroyed while the row is read, and then no sheet takes the state over.
    // The pointer turns null if the state is already gone, and deleting null does nothing.
    const QPointer<WifiPrinterSetupState> held(state);
    co_await state->load();
    if (!on) {
        delete held.data();
        co_return false;
    }
    auto* sheet = new WifiPrinterSetupSheet(context, state);
    const ui::SheetOptions options = sheetOptions();
    const QVariant result = co_await ui::showBottomSheet(on, sheet, options);
    // Only save() closes the sheet with true. An empty result converts to false.
    co_return result.toBool();
}

} // namespace velto::receipts
