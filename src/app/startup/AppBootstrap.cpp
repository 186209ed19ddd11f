/*
 * Takes the process from its entry point to a running root screen. runApplication prepares the
 * fonts, the settings and the store's file, then creates the window, whose start() runs as a
 * coroutine that sets up the native window and then connects the backend. A stacked layout shows
 * one page at a time: the waiting page at index 0, then either the failure page, whose retry
 * signal runs the connection again, or the root application. The services are members of the
 * window and reach the screens through one AppContext, so the screens must be deleted before them.
 */
#include "app/startup/AppBootstrap.h"

#include "app/startup/AppConfig.h"
#include "app/startup/AppRestarter.h"
#include "app/startup/BackendConnection.h"
#include "app/startup/DesktopWindowSetup.h"
#include "app/startup/LocalBackendFactory.h"
#include "app/startup/RootApp.h"
#include "app/startup/WaitingPage.h"
#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/AppInfo.h"
#include "platform/AppLifecycle.h"
#include "platform/Biometrics.h"
#include "platform/BluetoothClient.h"
#include "platform/BuiltInPrinter.h"
#include "platform/Connectivity.h"
#include "platform/Contacts.h"
#include "platform/CupsReceiptPrinterConnector.h"
#include "platform/DesktopNetworkPrinterLink.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopPrintService.h"
#include "platform/DesktopShareSheet.h"
#include "platform/DesktopWindow.h"
#include "platform/ExternalLinks.h"
#include "platform/Files.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"
#include "platform/PushNotifications.h"
#include "platform/SystemClock.h"
#include "platform/WhatsAppFiles.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>
#include <system_error>
#include <thread>

namespace velto::app {

// The stretches above and below keep the group vertically centred at any window height. The
// details label starts empty; setDetails replaces its text, so one view can serve several failures
// in turn.
StartupFailureView::StartupFailureView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartupFailureView"));
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(ui::iconLabel(QStringLiteral("cloud_off"), ui::Theme::grey, 72, this), 0,
                      Qt::AlignHCenter);
    auto* message = new QLabel(messageText(), this);
    message->setFont(ui::Theme::pixelFont(20, QFont::Bold));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    m_details = new QLabel(this);
    m_details->setObjectName(QStringLiteral("startupFailureDetails"));
    ui::setTextColour(m_details, ui::Theme::secondaryText);
    m_details->setAlignment(Qt::AlignCenter);
    m_details->setWordWrap(true);
    column->addWidget(m_details);
    column->addSpacing(16);
    m_retry = new QPushButton(QStringLiteral("إعادة المحاولة"), this);
    m_retry->setObjectName(QStringLiteral("startupRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMinimumWidth(220);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(m_retry, &QPushButton::clicked, this, &StartupFailureView::retryRequested);
}

void StartupFailureView::setDetails(const QString& details)
{
    m_details->setText(details);
}

// The fallback handed to the tray service shows only the body and ignores its first argument. It
// captures a guarded pointer because the service could outlive the window; a notice arriving after
// that is dropped.
std::unique_ptr<DesktopNotifications> makeDesktopNotifications(QWidget* window)
{
    QPointer<QWidget> guarded(window);
    return std::make_unique<SystemTrayNotifications>([guarded](const QString&, const QString& body) {
        if (!guarded)
            return;
        // The frame shown now: a frame that was replaced or is hidden behind another keeps its
        // overlays, but nobody would see them.
        const auto hosts = guarded->findChildren<ui::OverlayHost*>();
        ui::OverlayHost* shown = nullptr;
        // There is no break, so with several visible hosts the last one found wins. With none
        // visible the notice is dropped.
        for (ui::OverlayHost* host : hosts)
            if (host->parentWidget() && host->parentWidget()->isVisible())
                shown = host;
        if (!shown)
            return;
        ui::SnackBarOptions options;
        options.text = body;
        options.style = ui::SnackBarOptions::Style::Teal;
        // Milliseconds become seconds; dividing by 1000.0 instead of 1000 keeps the fraction, so
        // 2500 would give 2.5 and not 2.
        options.durationSeconds = SystemTrayNotifications::DisplayMs / 1000.0;
        shown->showSnackBar(options);
    });
}

namespace {

// The window service for a widget window: sizes, position, states and showing go through the
// widget, which owns its native window's geometry.
class WidgetDesktopWindow : public QtDesktopWindow
{
public:
    // The widget must already have its native window, since windowHandle() is null before that. It
    // is not owned and must outlive this object. A palette colour alone may not be painted, hence
    // autoFillBackground.
    explicit WidgetDesktopWindow(QWidget* widget)
        : QtDesktopWindow(widget->windowHandle(),
                          [widget](const QColor& color) {
                              QPalette pal = widget->palette();
                              pal.setColor(QPalette::Window, color);
                              widget->setPalette(pal);
                              widget->setAutoFillBackground(true);
                          }),
          m_widget(widget)
    {}

    bool isFullScreen() const override { return m_widget->isFullScreen(); }
    void leaveFullScreen() override
    {
        // Masks out one flag and keeps the others: a state of maximized plus full screen becomes
        // plain maximized.
        m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowFullScreen);
    }
    bool isMaximized() const override { return m_widget->isMaximized(); }
    void unmaximize() override { m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMaximized); }
    bool isMinimized() const override { return m_widget->isMinimized(); }
    void restore() override { m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMinimized); }
    QSize size() const override { return m_widget->size(); }
    void setPosition(const QPoint& topLeft) override { m_widget->move(topLeft); }
    void setMinimumSize(const QSize& size) override { m_widget->setMinimumSize(size); }
    void setMaximumSize(const QSize& size) override { m_widget->setMaximumSize(size); }
    void setTitle(const QString& title) override { m_widget->setWindowTitle(title); }
    void show() override
    {
        // show() alone leaves a minimized window minimized, so that flag is cleared first; raising
        // and activating then ask for the front place and the keyboard.
        if (m_widget->isMinimized())
            restore();
        m_widget->show();
        m_widget->raise();
        m_widget->activateWindow();
    }
    void focus() override
    {
        m_widget->activateWindow();
        m_widget->setFocus(Qt::ActiveWindowFocusReason);
    }

private:
    QWidget* m_widget;
};

// The application's one window and the services that live as long as the process.
class AppWindow : public QWidget
{
public:
    // m_notifications is initialized before m_backends, which takes its pointer. The waiting page
    // is added first and so gets index 0, the page a retry returns to.
    explicit AppWindow(BuildSettings settings)
        : m_settings(std::move(settings)), m_prefs(FilePreferenceStore::defaultPath()),
          m_notifications(makeDesktopNotifications(this)), m_backends(m_prefs, m_clock, m_notifications.get())
    {
        setObjectName(QStringLiteral("AppWindow"));
        setLayoutDirection(Qt::RightToLeft);
        m_stack = new QStackedLayout(this);
        m_stack->addWidget(new WaitingPage(this));
        m_lifecycle = new QtAppLifecycle(this);
    }

    // The screens go before the services they use (members die before the widget's children).
    ~AppWindow() override
    {
        // Direct children only: each deletes its own descendants, so a recursive list would hold
        // pointers already freed by the time qDeleteAll reached them.
        const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        qDeleteAll(children);
    }

    QCoro::Task<void> start()
    {
        // The native window must exist for the window service to manage it.
        winId();
        m_window = std::make_unique<WidgetDesktopWindow>(this);
        const ResumeGuard guard(this);
        if (Status ready = co_await m_window->initialize(); !ready)
            diag::log(QStringLiteral("⚠️ desktop window: ") + ready.error().toString());
        // The window may have been destroyed during the wait. Members are used from here on, so
        // the coroutine ends instead.
        if (guard.gone())
            co_return;
        configureDesktopWindow(*m_window);
        co_await connectBackend();
    }

private:
    // Serves the first attempt and each retry. After a failed attempt m_backend and m_context are
    // still null, so the next one starts from the same state.
    QCoro::Task<void> connectBackend()
    {
        const ResumeGuard guard(this);
        auto backend = co_await connectDataBackend(m_backends, m_settings);
        if (guard.gone())
            co_return;
        if (!backend) {
            showFailure(backend.error());
            co_return;
        }
        m_backend = std::move(*backend);
        // The context is built on *m_backend, so m_backend is filled first; being declared
        // earlier, it also dies after the context.
        m_context = std::make_unique<AppContext>(*m_backend, m_prefs, m_clock, m_settings);
        AppContext& context = *m_context;
        // Plain pointers to what the window holds. They are set before the root is created below,
        // because AppRestarter builds its child in its own constructor.
        context.files = &m_files;
        context.appInfo = &m_appInfo;
        context.links = &m_links;
        context.window = m_window.get();
        context.biometrics = &m_biometrics;
        context.lifecycle = m_lifecycle;
        context.push = &m_push;
        context.imagePicker = &m_imagePicker;
        context.notifications = m_notifications.get();
        context.connectivity = &m_connectivity;
        context.contacts = &m_contacts;
        context.printService = &m_printService;
        context.receiptPrinters = &m_receiptPrinters;
        context.networkPrinter = &m_networkPrinter;
        context.bluetooth = &m_bluetooth;
        context.builtInPrinter = &m_builtInPrinter;
        context.share = &m_share;
        context.whatsAppFiles = &m_whatsAppFiles;
        // The factory is stored and called again on each restart. Each RootApp gets the same
        // context, so the backend and the services survive the rebuild.
        auto* root =
            new AppRestarter([this](QWidget* parent) { return new RootApp(*m_context, parent); }, this);
        m_stack->addWidget(root);
        m_stack->setCurrentWidget(root);
    }

    void showFailure(const Error& error)
    {
        // The page is made at the first failure and then reused, which also keeps the retry signal
        // connected once; a second connection would start two attempts per click.
        if (!m_failure) {
            m_failure = new StartupFailureView(this);
            m_stack->addWidget(m_failure);
            QObject::connect(m_failure, &StartupFailureView::retryRequested, this, [this] {
                // The waiting page covers the retry button while the attempt runs. The returned
                // task is dropped, and the coroutine goes on without it.
                m_stack->setCurrentIndex(0);
                connectBackend();
            });
        }
        m_failure->setDetails(startupFailureReason(error));
        m_stack->setCurrentWidget(m_failure);
    }

    BuildSettings m_settings;
    FilePreferenceStore m_prefs;
    SystemClock m_clock;
    DesktopFiles m_files;
    BuildAppInfo m_appInfo;
    DesktopExternalLinks m_links;
    DesktopBiometrics m_biometrics;
    DesktopPushNotifications m_push;
    DesktopImagePicker m_imagePicker;
    DesktopConnectivity m_connectivity;
    DesktopContacts m_contacts;
    DesktopPrintService m_printService;
    CupsReceiptPrinterConnector m_receiptPrinters;
    DesktopNetworkPrinterLink m_networkPrinter;
    DesktopBluetoothClient m_bluetooth;
    DesktopBuiltInPrinter m_builtInPrinter;
    DesktopShareSheet m_share{m_files, m_links};
    DesktopWhatsAppFiles m_whatsAppFiles;
    QtAppLifecycle* m_lifecycle;
    // Before the factory and the data backend, whose one-time codes it shows.
    std::unique_ptr<DesktopNotifications> m_notifications;
    LocalBackendFactory m_backends;
    std::unique_ptr<DesktopWindow> m_window;
    std::unique_ptr<BackendClient> m_backend;
    std::unique_ptr<AppContext> m_context;
    QStackedLayout* m_stack;
    StartupFailureView* m_failure = nullptr;
};

// Reads fontconfig's configuration and its caches of the system's fonts, which the first text
// otherwise waits for (several milliseconds), on a thread of its own while the application object
// starts. fontconfig loads its configuration once per process, whichever thread asks first; Qt's
// own call then finds it loaded.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp()
    {
        try {
            m_thread = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to spare: Qt reads the configuration itself at the first font.
        }
    }
    ~FontConfigWarmUp() { finish(); }
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Before the first font: a second reading at the same time would only be thrown away.
    void finish()
    {
        // A thread that failed to start or was already joined is not joinable, so the destructor
        // may call this again after runApplication did. Destroying a std::thread that is still
        // joinable would terminate the process.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace

// The locals are destroyed in reverse order, so the window goes before the QApplication its
// widgets need, and the font thread's holder goes last.
int runApplication(int argc, char** argv)
{
    FontConfigWarmUp fonts;
    // No organisation name: the settings and data folders are then ".../velto", not ".../velto/velto".
    QApplication::setApplicationName(QStringLiteral("velto"));
    // The store's file opens while the application and its window start.
    BuildSettings settings = BuildSettings::load();
    LocalBackendFactory::openAhead(settings);

    QApplication app(argc, argv);
    fonts.finish();
    ui::Theme::apply(app);

    AppWindow window(std::move(settings));
    // start() returns at its first wait; the rest of the start-up continues from the event loop
    // that exec() runs.
    window.start();
    return app.exec();
}

} // namespace velto::app
