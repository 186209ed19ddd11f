/*
 * Wires a complete set of fake device services into one application context and can seed a
 * merchant account. The default constructor runs the context over the fixture's own fake backend,
 * while the other takes a caller's backend, preferences and clock. Services reach the context as
 * plain pointers to members, so the fixture must outlive whatever uses it.
 */
#include "support/FakeContext.h"

#include "common/PasswordGate.h"

#include <QUuid>

namespace velto::test {

FakeContext::FakeContext() : FakeContext(backend, m_ownPrefs, m_ownClock)
{
    // Answers come later on the event loop, as a real backend's do.
    backend.latencyMs = 1;
    // A password change also sets the caller's profile digest, as the backend does in one
    // operation.
    backend.m_auth.onPasswordChanged = [this](const QString& userId, const QString& password) {
        // A user without a profile row yields null here, and only the digest update is skipped.
        if (RowMap* row = backend.findRow(QStringLiteral("users_full_profile"), QStringLiteral("id"), userId))
            row->insert(QStringLiteral("password_hash"), passwordDigest(password));
    };
}

// The parameter `backend` hides the member of the same name, so the context talks to the one
// passed in.
FakeContext::FakeContext(BackendClient& backend, FakePreferenceStore& prefs, FakeClock& clock)
    : prefs(prefs), clock(clock), context(backend, prefs, clock)
{
    context.appInfo = &appInfo;
    context.links = &links;
    context.biometrics = &biometrics;
    context.push = &push;
    context.imagePicker = &picker;
    context.contacts = &contacts;
    context.printService = &printService;
    context.receiptPrinters = &receiptPrinters;
    context.networkPrinter = &networkPrinter;
    context.bluetooth = &bluetooth;
    context.builtInPrinter = &builtInPrinter;
    context.share = &share;
    context.whatsAppFiles = &whatsAppFiles;
    context.files = &files;
}

QString FakeContext::addMerchant(const QString& phone, const QString& password, bool signedIn)
{
    // Drops the first character of the phone: "+123" becomes "123@" plus the login domain.
    const QString email = phone.mid(1) + QStringLiteral("@") + context.settings.loginEmailDomain;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // One id links account, profile, settings and session. Adding the same phone again replaces
    // the account but appends further rows.
    backend.m_auth.accounts.insert(email, {id, password});
    backend.tables[QStringLiteral("users_full_profile")].append(RowMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("display_name"), QStringLiteral("تاجر")},
        {QStringLiteral("password_hash"), passwordDigest(password)},
        {QStringLiteral("gender"), QStringLiteral("ذكر")},
        {QStringLiteral("city"), QStringLiteral("بغداد")},
        {QStringLiteral("district"), QStringLiteral("الكرادة")},
        {QStringLiteral("profile_image_base64"), QVariant()},
    });
    backend.tables[QStringLiteral("user_settings")].append(RowMap{{QStringLiteral("user_id"), id}});
    if (signedIn) {
        backend.m_auth.session = fakeSession(id, email);
        (void)prefs.setBool(QStringLiteral("isLoggedIn"), true);
        (void)prefs.setText(QStringLiteral("UserID"), id);
    }
    return id;
}

} // namespace velto::test
