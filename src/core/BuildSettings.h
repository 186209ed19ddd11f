#pragma once

#include <QString>

namespace velto {

// The settings fixed for a build: which backends the application talks to and the few texts
// that must not be literals in code. Read once at start-up from one INI file; every key has a
// default for the embedded mode, so no file is needed.
struct BuildSettings
{
    // Configuration backend read at start-up. "local:" names the embedded store, an https://
    // address (http:// on this machine only) the shared server, velto-server.
    QString configBackendUrl = QStringLiteral("local:");
    QString configBackendKey = QStringLiteral("velto-local-anon");
    // Sent as "x-app-key" to the configuration backend, which checks it.
    QString appKey = QStringLiteral("velto-desktop-app");
    // One-time-code backend; empty address = the embedded store's own otp function.
    QString otpBackendUrl;
    QString otpBackendKey;
    QString loginEmailDomain = QStringLiteral("velto.app");
    QString portalCodeSalt = QStringLiteral("VELTO|");
    QString probeHost = QStringLiteral("one.one.one.one");
    QString supportWhatsAppNumber = QStringLiteral("9647700000000");
    QString whatsAppHost = QStringLiteral("https://wa.me/");
    // The about screen's contacts: the developer's and the support's phones, the web site (its
    // address without a scheme), the social pages and the rights notice. The WhatsApp entry is a
    // number (opened as a chat) or a full link, such as a channel's.
    QString aboutPhone1 = QStringLiteral("07700000000");
    QString aboutPhone2 = QStringLiteral("07800000000");
    QString aboutWebsite = QStringLiteral("velto.app");
    QString aboutFacebook = QStringLiteral("https://www.facebook.com/velto.app");
    QString aboutInstagram = QStringLiteral("https://www.instagram.com/velto.app");
    QString aboutWhatsApp = QStringLiteral("9647700000000");
    QString aboutRightsNotice = QStringLiteral("© 2025 فيلتو. جميع الحقوق محفوظة.");
    // The maker's credit in the side panel's footer.
    QString creditLine = QStringLiteral("تطوير فريق فيلتو");
    // The embedded store's file; empty = "velto.db" in the user's data directory.
    QString dataFile;
    // A PEM file of the authority that signed a self-hosted velto-server's certificate, trusted
    // besides the system's; empty = the system's only.
    QString caFile;

    // Where the settings file is looked for: $VELTO_SETTINGS, else "velto.ini" in the user's
    // configuration directory.
    static QString defaultPath();
    // Missing file or keys keep their defaults.
    static BuildSettings load(const QString& path = defaultPath());

    QString resolvedDataFile() const;
    bool usesEmbeddedConfig() const { return configBackendUrl.startsWith(QLatin1String("local:")); }
};

} // namespace velto
