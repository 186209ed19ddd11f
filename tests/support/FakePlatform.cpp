/*
 * In-memory and scripted versions of the device services, whose outcomes a test sets through
 * public fields. Preferences and files answer at once from maps; the asynchronous services are
 * coroutines, some of which wait on a timer first. Calls to the biometric, lookup, push, picker
 * and contacts fakes are recorded before any wait or failure, so a test can see a request that is
 * still pending or was refused.
 */
#include "support/FakePlatform.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace velto::test {

// The type comes from the stored variant itself: a missing key gives an invalid variant, hence
// Absent. `setInt` stores a qint64, which Qt reports as LongLong, and whatever is neither that nor
// a bool counts as Text.
PreferenceStore::Type FakePreferenceStore::typeOf(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (!v.isValid())
        return Type::Absent;
    if (v.metaType().id() == QMetaType::Bool)
        return Type::Bool;
    if (v.metaType().id() == QMetaType::LongLong)
        return Type::Int;
    return Type::Text;
}

// Shared by the three getters. An absent key is a success holding an empty optional, while a key
// of another type is an error and is never converted: after `setBool("k", true)`, `getText("k")`
// returns the mismatch.
template <typename T>
static Result<std::optional<T>> typed(const QVariantMap& values, const QString& key,
                                      PreferenceStore::Type want, PreferenceStore::Type have, Error mismatch)
{
    if (have == PreferenceStore::Type::Absent)
        return std::optional<T>{};
    if (have != want)
        return mismatch;
    return std::optional<T>{values.value(key).value<T>()};
}

Result<std::optional<QString>> FakePreferenceStore::getText(const QString& key) const
{
    return typed<QString>(m_values, key, Type::Text, typeOf(key), typeMismatch(key, typeOf(key), Type::Text));
}

Result<std::optional<bool>> FakePreferenceStore::getBool(const QString& key) const
{
    return typed<bool>(m_values, key, Type::Bool, typeOf(key), typeMismatch(key, typeOf(key), Type::Bool));
}

Result<std::optional<qint64>> FakePreferenceStore::getInt(const QString& key) const
{
    return typed<qint64>(m_values, key, Type::Int, typeOf(key), typeMismatch(key, typeOf(key), Type::Int));
}

static Status writeFailure()
{
    return Status::failure(QStringLiteral("io"), QStringLiteral("write refused by the test"));
}

Status FakePreferenceStore::setText(const QString& key, const QString& value)
{
    // Checked before the insert, so a refused write leaves the old value in place. An empty
    // `failKey` matches no key.
    if (failWrites || (!failKey.isEmpty() && key == failKey))
        return writeFailure();
    m_values.insert(key, value);
    return {};
}

Status FakePreferenceStore::setBool(const QString& key, bool value)
{
    if (failWrites || (!failKey.isEmpty() && key == failKey))
        return writeFailure();
    m_values.insert(key, value);
    return {};
}

Status FakePreferenceStore::setInt(const QString& key, qint64 value)
{
    if (failWrites || (!failKey.isEmpty() && key == failKey))
        return writeFailure();
    // The insert replaces a value of any type, so the key's type can change with a write.
    m_values.insert(key, value);
    return {};
}

Status FakePreferenceStore::remove(const QString& key)
{
    if (failWrites || (!failKey.isEmpty() && key == failKey))
        return writeFailure();
    m_values.remove(key);
    return {};
}

Status FakePreferenceStore::clear()
{
    // `failKey` has no effect here; only `failWrites` stops a clear.
    if (failWrites)
        return writeFailure();
    m_values.clear();
    return {};
}

Result<QByteArray> FakeFiles::readAll(const QString& path) const
{
    // Testing for the key keeps a missing file, which is an error, apart from an empty one, which
    // reads as empty bytes.
    if (!m_files.contains(path))
        return Error{QStringLiteral("io"), QStringLiteral("no such file"), path};
    return m_files.value(path);
}

Status FakeFiles::writeAll(const QString& path, const QByteArray& bytes)
{
    m_files.insert(path, bytes);
    return {};
}

Status FakeFiles::remove(const QString& path)
{
    // Removing a path that isn't there also succeeds.
    m_files.remove(path);
    return {};
}

QCoro::Task<Result<bool>> FakeBiometrics::authenticate(const QString& reason, BiometricCheckOptions opts)
{
    reasons.append(reason);
    options.append(opts);
    // Polls every 2 ms, letting the event loop run so that the test can clear `hold`. `answer` is
    // read only afterwards, so it may still be changed while the check waits.
    while (hold) {
        QTimer tick;
        tick.start(2);
        co_await tick;
    }
    switch (answer) {
    case Answer::Pass:
        co_return true;
    case Answer::Fail:
        co_return false;
    case Answer::Error:
        break;
    }
    co_return Error{QStringLiteral("NotAvailable"), QStringLiteral("refused by the test"), {}};
}

QCoro::Task<QStringList> FakeConnectivity::lookupHost(QString host, int limitMs)
{
    lookups.append(host);
    limits.append(limitMs);
    // With a limit of 100 and an answer due after 250, the caller waits 100 ms and gets an empty
    // list; an answer due at exactly 100 still counts.
    const bool late = answerAfterMs > limitMs;
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(late ? limitMs : answerAfterMs);
    co_await wait;
    if (late)
        co_return QStringList();
    // Read after the wait, so going offline in the meantime empties the answer. The explicit copy
    // keeps the list in the fake for later lookups.
    co_return QStringList(addresses);
}

QCoro::Task<Status> FakePush::login(QString externalUserId)
{
    logins.append(externalUserId);
    if (fail)
        co_return Status::failure(QStringLiteral("network"), QStringLiteral("push unreachable"));
    co_return Status{};
}

QCoro::Task<Status> FakePush::logout()
{
    ++logouts;
    if (fail)
        co_return Status::failure(QStringLiteral("network"), QStringLiteral("push unreachable"));
    co_return Status{};
}

QCoro::Task<Result<std::optional<PickedImage>>> FakeImagePicker::pickFromGallery(ImagePickOptions options)
{
    asked.append(options);
    // `next` is not used up: each call returns the same bytes until the test changes it.
    if (!next)
        co_return std::optional<PickedImage>{};
    co_return std::optional<PickedImage>{PickedImage{QStringLiteral("photo.jpg"), *next}};
}

QCoro::Task<Result<std::optional<QString>>> FakeImagePicker::pickImageFile(ImageSource source)
{
    sourcesAsked.append(source);
    // Comes before the file is taken, so a failing source leaves `nextFiles` untouched.
    if (failSources.contains(source))
        co_return Error::of(QLatin1String("no_camera"), QStringLiteral("no such source on this machine"));
    if (nextFiles.isEmpty())
        co_return std::optional<QString>{};
    co_return std::optional<QString>{nextFiles.takeFirst()};
}

namespace {

QCoro::Task<> waitMs(int ms)
{
    // Zero or less returns without starting a timer.
    if (ms <= 0)
        co_return;
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    co_await wait;
}

} // namespace

QCoro::Task<Result<ContactsPermission>> FakeContacts::permissionStatus()
{
    ++statusReads;
    co_await waitMs(delayMs);
    if (failStatus)
        co_return Error::of(QLatin1String("PlatformException"), QStringLiteral("status refused by the test"));
    co_return status;
}

QCoro::Task<Result<ContactsPermission>> FakeContacts::requestPermission()
{
    ++requests;
    co_await waitMs(delayMs);
    // The status changes only after the delay, so a status read that completes while the question
    // is open still reports the old one.
    status = answer;
    co_return answer;
}

Status FakeContacts::openAppSettings()
{
    ++settingsOpened;
    return {};
}

QCoro::Task<Result<std::optional<QString>>> FakeContacts::pickPhoneNumber()
{
    ++picks;
    co_await waitMs(delayMs);
    // A refused pick consumes no number. With one number queued, the first successful pick returns
    // it and the next returns an empty optional.
    if (failPick)
        co_return Error::of(QLatin1String("PlatformException"), QStringLiteral("picker refused by the test"));
    if (numbers.isEmpty())
        co_return std::optional<QString>{};
    co_return std::optional<QString>{numbers.takeFirst()};
}

} // namespace velto::test
