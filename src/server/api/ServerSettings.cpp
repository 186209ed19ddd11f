/*
 * Reads the server's INI file over the built-in defaults and checks each value as it is read.
 * ServerSettings::load opens one group after another and passes each field to a Reader, which
 * overwrites it only when the key is present and valid. A bad value does not stop the reading: the
 * Reader keeps the first error, and load looks at it once at the end, so the caller gets either
 * complete settings or one error.
 */
#include "server/api/ServerSettings.h"

#include "backend/ErrorCodes.h"

#include <QFileInfo>
#include <QSettings>

#include <limits>

namespace velto::server {

namespace {

// Keys are looked up in the group that load has open on the same QSettings object, which must
// outlive this reader. A value that fails its check leaves the field as it was.
class Reader
{
public:
    explicit Reader(QSettings& settings) : m_settings(settings) {}

    void text(const QString& key, QString& out)
    {
        if (m_settings.contains(key))
            out = value(key);
    }

    void flag(const QString& key, bool& out)
    {
        if (!m_settings.contains(key))
            return;
        const QString v = value(key).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            out = true;
        else if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            out = false;
        else
            fail(key, QStringLiteral("true or false"));
    }

    // A comma-separated list of IP addresses, none of them left empty or misspelt.
    void addresses(const QString& key, QList<QHostAddress>& out)
    {
        if (!m_settings.contains(key))
            return;
        // Collected aside, so that one bad entry leaves the earlier list whole instead of half
        // replaced.
        QList<QHostAddress> read;
        for (const QString& part : value(key).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QHostAddress address(part.trimmed());
            if (address.isNull()) {
                fail(key, QStringLiteral("a list of IP addresses"));
                return;
            }
            read.append(address);
        }
        out = read;
    }

    // A whole number from `least` up to `most`.
    template <typename Int>
    void number(const QString& key, Int& out, qint64 least = 1, qint64 most = std::numeric_limits<int>::max())
    {
        if (!m_settings.contains(key))
            return;
        bool ok = false;
        const qint64 v = value(key).toLongLong(&ok);
        // The range is checked on the 64-bit value before the cast, which would cut a larger
        // number silently: a port of 70000 is refused against 65535. The upper bound a caller
        // passes must therefore fit the field's type.
        if (!ok || v < least || v > most) {
            fail(key, QStringLiteral("a whole number from %1 to %2").arg(least).arg(most));
            return;
        }
        out = Int(v);
    }

    // A rate rule: `<name>Burst` requests at once, `<name>PerMinute` coming back each minute.
    void rule(const QString& name, RateLimiter::Rule& out)
    {
        const QString burst = name + QStringLiteral("Burst");
        const QString perMinute = name + QStringLiteral("PerMinute");
        if (m_settings.contains(burst)) {
            bool ok = false;
            const double v = value(burst).toDouble(&ok);
            // Written as !(v >= 1) because a comparison with NaN is false: v < 1 would let NaN
            // through. The upper bound also refuses infinity.
            if (!ok || !(v >= 1) || v > 1e9)
                fail(burst, QStringLiteral("a number of at least 1"));
            else
                out.burst = v;
        }
        if (m_settings.contains(perMinute)) {
            bool ok = false;
            const double v = value(perMinute).toDouble(&ok);
            if (!ok || !(v > 0) || v > 1e9)
                fail(perMinute, QStringLiteral("a number above 0"));
            else
                out.perSecond = v / 60;
        }
    }

    const std::optional<Error>& error() const { return m_error; }

private:
    // The value as it was written: an INI value with a comma in it (a connection string's options)
    // reads back as a list.
    QString value(const QString& key) const
    {
        const QVariant v = m_settings.value(key);
        // Joining is needed because toString on a list of several items gives an empty string,
        // which would lose the whole setting.
        if (v.metaType().id() == QMetaType::QStringList)
            return v.toStringList().join(QLatin1Char(',')).trimmed();
        return v.toString().trimmed();
    }

    void fail(const QString& key, const QString& wanted)
    {
        // The first failure is kept, so the message names the earliest bad setting in reading
        // order.
        if (!m_error)
            m_error = Error::of(errc::Internal, QStringLiteral("the setting %1 must be %2").arg(key, wanted));
    }

    QSettings& m_settings;
    std::optional<Error> m_error;
};

} // namespace

Result<ServerSettings> ServerSettings::load(const QString& path)
{
    ServerSettings s;
    // No path or no such file is not an error: the server runs on its defaults.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return s;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return Error::of(errc::Internal, QStringLiteral("the settings file %1 cannot be read").arg(path));
    Reader read(file);

    // Inside the group, "port" means server/port. Each group must be closed before the next opens,
    // or the later keys would be looked up under server/postgres.
    file.beginGroup(QStringLiteral("server"));
    read.text(QStringLiteral("listen"), s.listen);
    read.number(QStringLiteral("port"), s.port, 0, 65535);
    read.text(QStringLiteral("certFile"), s.certFile);
    read.text(QStringLiteral("keyFile"), s.keyFile);
    read.flag(QStringLiteral("trustForwardedFor"), s.trustForwardedFor);
    read.addresses(QStringLiteral("trustedProxies"), s.trustedProxies);
    read.flag(QStringLiteral("logRequests"), s.logRequests);
    file.endGroup();

    file.beginGroup(QStringLiteral("postgres"));
    read.text(QStringLiteral("conninfo"), s.conninfo);
    read.number(QStringLiteral("poolSize"), s.poolSize, 1, 1000);
    file.endGroup();

    file.beginGroup(QStringLiteral("limits"));
    read.number(QStringLiteral("statementTimeoutMs"), s.statementTimeoutMs);
    read.number(QStringLiteral("transactionTimeoutMs"), s.transactionTimeoutMs);
    read.number(QStringLiteral("maxRows"), s.maxRows, 1, 1000000);
    // The one is widened to qint64 before the shift, since a 32-bit int cannot be shifted by 40.
    // The bound is 1099511627776 bytes.
    read.number(QStringLiteral("maxBodyBytes"), s.maxBodyBytes, 1, qint64(1) << 40);
    read.number(QStringLiteral("maxHeaderBytes"), s.maxHeaderBytes);
    read.number(QStringLiteral("idleSeconds"), s.idleSeconds);
    read.number(QStringLiteral("requestSeconds"), s.requestSeconds);
    read.number(QStringLiteral("streamSeconds"), s.streamSeconds);
    read.number(QStringLiteral("streamBacklogBytes"), s.streamBacklogBytes, 1, qint64(1) << 40);
    read.number(QStringLiteral("connectionsPerAddress"), s.connectionsPerAddress);
    read.number(QStringLiteral("maxConnections"), s.maxConnections);
    read.rule(QStringLiteral("requestsPerAddress"), s.requestsPerAddress);
    read.rule(QStringLiteral("writesPerAccount"), s.writesPerAccount);
    read.rule(QStringLiteral("signInsPerAddress"), s.signInsPerAddress);
    read.rule(QStringLiteral("signInsPerEmail"), s.signInsPerEmail);
    read.rule(QStringLiteral("failedSignInsPerAddress"), s.failedSignInsPerAddress);
    read.rule(QStringLiteral("otpPerAddress"), s.otpPerAddress);
    read.number(QStringLiteral("socketsPerAccount"), s.socketsPerAccount);
    read.number(QStringLiteral("subscriptionsPerSocket"), s.subscriptionsPerSocket);
    read.number(QStringLiteral("socketIdleSeconds"), s.socketIdleSeconds);
    read.number(QStringLiteral("maxMessageBytes"), s.maxMessageBytes);
    file.endGroup();

    // Both empty or both set passes; one alone is an error. This check comes first, so it is
    // reported ahead of any error the reader kept.
    if (s.certFile.isEmpty() != s.keyFile.isEmpty())
        return Error::of(errc::Internal, QStringLiteral("the settings certFile and keyFile go together"));
    if (read.error())
        return *read.error();
    return s;
}

} // namespace velto::server
