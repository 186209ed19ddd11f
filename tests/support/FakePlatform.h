#pragma once

#include "core/Clock.h"
#include "platform/AppInfo.h"
#include "platform/AppLifecycle.h"
#include "platform/Biometrics.h"
#include "platform/Connectivity.h"
#include "platform/Contacts.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopWindow.h"
#include "platform/ExternalLinks.h"
#include "platform/Files.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"
#include "platform/PushNotifications.h"
#include "support/FakePrinting.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace velto::test {

// An in-memory preference store with the desktop store's typing rules.
class FakePreferenceStore : public PreferenceStore
{
public:
    Type typeOf(const QString& key) const override;
    QStringList keys() const override { return m_values.keys(); }
    Result<std::optional<QString>> getText(const QString& key) const override;
    Result<std::optional<bool>> getBool(const QString& key) const override;
    Result<std::optional<qint64>> getInt(const QString& key) const override;
    Status setText(const QString& key, const QString& value) override;
    Status setBool(const QString& key, bool value) override;
    Status setInt(const QString& key, qint64 value) override;
    Status remove(const QString& key) override;
    Status clear() override;

    // Writes fail with an I/O error while set; `failKey` fails the writes of one key only.
    bool failWrites = false;
    QString failKey;

private:
    QVariantMap m_values;
};

class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime at = QDateTime(QDate(2025, 7, 15), QTime(10, 0))) : m_now(std::move(at)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& at) { m_now = at; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// Files kept in memory, with fixed directory names.
class FakeFiles : public Files
{
public:
    QString temporaryDirectory() const override { return QStringLiteral("/tmp/fake"); }
    QString documentsDirectory() const override { return QStringLiteral("/docs/fake"); }
    bool exists(const QString& path) const override { return m_files.contains(path); }
    Result<QByteArray> readAll(const QString& path) const override;
    Status writeAll(const QString& path, const QByteArray& bytes) override;
    Status remove(const QString& path) override;
    std::optional<QStringList> externalCacheDirectories() const override { return cacheDirectories; }

    QHash<QString, QByteArray> m_files;
    std::optional<QStringList> cacheDirectories;
};

class FakeAppInfo : public AppInfo
{
public:
    QString version() const override { return m_version; }
    QString platformName() const override { return QStringLiteral("windows"); }
    QString m_version = QStringLiteral("1.0.0");
};

// Records the links it is asked to open; `accept` decides the answer.
class FakeExternalLinks : public ExternalLinks
{
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return accept;
    }
    bool openFile(const QString& path) override
    {
        openedFiles.append(path);
        return accept;
    }
    bool accept = true;
    QList<QUrl> opened;
    QStringList openedFiles;
};

// A biometric service whose answers the test sets; a check can be held open until released.
class FakeBiometrics : public Biometrics
{
public:
    enum class Answer
    {
        Pass,
        Fail,
        Error
    };

    QCoro::Task<bool> isDeviceSupported() override { co_return supported; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return canCheck; }
    // A copy: `co_return kinds;` would move the list out of the fake (g++ 12).
    QCoro::Task<QList<BiometricKind>> availableBiometrics() override
    {
        co_return QList<BiometricKind>(kinds);
    }
    QCoro::Task<Result<bool>> authenticate(const QString& reason, BiometricCheckOptions options) override;

    bool supported = true;
    bool canCheck = true;
    QList<BiometricKind> kinds{BiometricKind::Fingerprint};
    Answer answer = Answer::Pass;
    QStringList reasons;
    QList<BiometricCheckOptions> options;
    // While set, a check waits (the test clears it to let the check answer).
    bool hold = false;
};

class FakeLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    void emitState(LifecycleState state) { Q_EMIT stateChanged(state); }
};

// Records what the window set-up asks of the window service.
class FakeDesktopWindow : public DesktopWindow
{
public:
    QCoro::Task<Status> initialize() override { co_return Status{}; }
    QCoro::Task<void> waitUntilReadyToShow() override
    {
        calls << QStringLiteral("ready");
        co_return;
    }
    bool isFullScreen() const override { return fullScreen; }
    void leaveFullScreen() override { fullScreen = false, calls << QStringLiteral("leaveFullScreen"); }
    bool isMaximized() const override { return maximized; }
    void unmaximize() override { maximized = false, calls << QStringLiteral("unmaximize"); }
    bool isMinimized() const override { return minimized; }
    void restore() override { minimized = false, calls << QStringLiteral("restore"); }
    QList<DesktopDisplay> displays() const override { return screens; }
    std::optional<DesktopDisplay> primaryDisplay() const override { return primary; }
    QPoint cursorPosition() const override { return cursor; }
    QSize size() const override { return windowSize; }
    QMargins frameMargins() const override { return frame; }
    void setPosition(const QPoint& p) override { position = p, calls << QStringLiteral("position"); }
    void setMinimumSize(const QSize& s) override { minimum = s, calls << QStringLiteral("minimum"); }
    void setMaximumSize(const QSize& s) override { maximum = s, calls << QStringLiteral("maximum"); }
    void setBackgroundColor(const QColor& c) override
    {
        background = c, calls << QStringLiteral("background");
    }
    void setTitle(const QString& t) override { title = t, calls << QStringLiteral("title"); }
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }

    bool fullScreen = false, maximized = false, minimized = false;
    QList<DesktopDisplay> screens;
    std::optional<DesktopDisplay> primary;
    QPoint cursor;
    QSize windowSize{1700, 1050};
    QMargins frame;
    QPoint position{-1, -1};
    QSize minimum, maximum;
    QColor background;
    QString title;
    QStringList calls;
};

class FakePush : public PushNotifications
{
public:
    QCoro::Task<Status> login(QString externalUserId) override;
    QCoro::Task<Status> logout() override;
    QStringList logins;
    int logouts = 0;
    bool fail = false;
};

class FakeImagePicker : public ImagePicker
{
public:
    QCoro::Task<Result<std::optional<PickedImage>>> pickFromGallery(ImagePickOptions options = {}) override;
    QCoro::Task<Result<std::optional<QString>>> pickImageFile(ImageSource source) override;
    std::optional<QByteArray> next; // nothing: the user cancels
    QList<ImagePickOptions> asked;
    // pickImageFile: the files handed out one per call, front first (none left: the user cancels);
    // `failSources` fail as a machine without that source does.
    QStringList nextFiles;
    QList<ImageSource> failSources;
    QList<ImageSource> sourcesAsked;
};

// Device contacts the test prepares: the permission's status and the answer to its request, and
// the numbers the picker hands out one per pick (none left: the user cancels).
class FakeContacts : public Contacts
{
public:
    QCoro::Task<Result<ContactsPermission>> permissionStatus() override;
    QCoro::Task<Result<ContactsPermission>> requestPermission() override;
    Status openAppSettings() override;
    QCoro::Task<Result<std::optional<QString>>> pickPhoneNumber() override;

    ContactsPermission status = ContactsPermission::Granted;
    ContactsPermission answer = ContactsPermission::Granted;
    bool failStatus = false;
    bool failPick = false;
    // Each call waits this long (a permission question the user has not answered yet).
    int delayMs = 0;
    QStringList numbers;
    int statusReads = 0;
    int requests = 0;
    int settingsOpened = 0;
    int picks = 0;
};

// A network the test switches off and on. The lookup answers `addresses` after `answerAfterMs`,
// or nothing when that is past the caller's limit (as a resolver that answers too late).
class FakeConnectivity : public Connectivity
{
    Q_OBJECT
public:
    NetworkState state() const override { return m_state; }
    QCoro::Task<QStringList> lookupHost(QString host, int limitMs) override;

    // Reports the change as the system would.
    void setState(NetworkState state)
    {
        m_state = state;
        Q_EMIT stateChanged(state);
    }
    // A working connection: the network is up and the host resolves.
    void goOnline(NetworkState report = NetworkState::Connected)
    {
        addresses = {QStringLiteral("1.1.1.1")};
        setState(report);
    }
    // The cable is out: no network, and nothing resolves.
    void goOffline()
    {
        addresses.clear();
        setState(NetworkState::NoNetwork);
    }

    QStringList addresses{QStringLiteral("1.1.1.1")};
    int answerAfterMs = 1;
    QStringList lookups;
    QList<int> limits;

private:
    NetworkState m_state = NetworkState::Connected;
};

// Keeps the notices it is given, in order.
class FakeDesktopNotifications : public DesktopNotifications
{
public:
    struct Notice
    {
        QString title;
        QString body;
    };
    void notify(const QString& title, const QString& body) override { notices.append({title, body}); }
    QList<Notice> notices;
};

} // namespace velto::test
