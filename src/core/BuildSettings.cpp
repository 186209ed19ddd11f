/*
 * Builds the settings by laying an INI file over the struct's defaults. load starts from a default
 * object and overwrites only fields whose keys the file contains, so a missing file yields the
 * defaults unchanged. The two path helpers prefer a configured location to the platform's standard
 * directory.
 */
#include "core/BuildSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace velto {

QString BuildSettings::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("VELTO_SETTINGS");
    // A variable set to an empty text counts as unset.
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/velto.ini");
}

BuildSettings BuildSettings::load(const QString& path)
{
    BuildSettings s;
    if (path.isEmpty() || !QFile::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    // The contains test keeps the default for an absent key; a key present with an empty value
    // still replaces it.
    const auto read = [&ini](const char* key, QString& target) {
        const QString k = QString::fromLatin1(key);
        if (ini.contains(k))
            target = ini.value(k).toString();
    };
    read("config/url", s.configBackendUrl);
    read("config/key", s.configBackendKey);
    read("config/appKey", s.appKey);
    read("config/caFile", s.caFile);
    read("otp/url", s.otpBackendUrl);
    read("otp/key", s.otpBackendKey);
    read("auth/loginEmailDomain", s.loginEmailDomain);
    read("portal/codeSalt", s.portalCodeSalt);
    read("network/probeHost", s.probeHost);
    read("support/whatsAppNumber", s.supportWhatsAppNumber);
    read("whatsApp/host", s.whatsAppHost);
    read("about/phone1", s.aboutPhone1);
    read("about/phone2", s.aboutPhone2);
    read("about/website", s.aboutWebsite);
    read("about/facebook", s.aboutFacebook);
    read("about/instagram", s.aboutInstagram);
    read("about/whatsApp", s.aboutWhatsApp);
    read("about/rightsNotice", s.aboutRightsNotice);
    read("about/creditLine", s.creditLine);
    read("store/dataFile", s.dataFile);
    return s;
}

QString BuildSettings::resolvedDataFile() const
{
    if (!dataFile.isEmpty())
        return dataFile;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The data directory may not exist yet; a path given in dataFile is returned above without
    // this step.
    QDir().mkpath(dir);
    return dir + QStringLiteral("/velto.db");
}

} // namespace velto
