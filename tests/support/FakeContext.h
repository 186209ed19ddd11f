#pragma once

#include "common/AppContext.h"
#include "support/Await.h"
#include "support/DiagCapture.h"
#include "support/FakeBackend.h"
#include "support/FakePlatform.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace velto::test {

// Every fake service of the device and an application context over them. The data backend is
// the fake one, or the one a test hands in (an embedded store's client, with the preferences and
// clock that client was opened with).
class FakeContext
{
    // The device's own preferences and clock, unless the test's backend brings its own.
    FakePreferenceStore m_ownPrefs;
    FakeClock m_ownClock;

public:
    FakeContext();
    FakeContext(BackendClient& backend, FakePreferenceStore& prefs, FakeClock& clock);
    FakeContext(const FakeContext&) = delete;
    FakeContext& operator=(const FakeContext&) = delete;

    FakePreferenceStore& prefs;
    FakeClock& clock;
    // Unused when the context is over another backend.
    FakeBackend backend;
    FakeAppInfo appInfo;
    FakeExternalLinks links;
    FakeBiometrics biometrics;
    FakePush push;
    FakeImagePicker picker;
    FakeContacts contacts;
    FakeFiles files;
    FakePrintService printService;
    FakeReceiptPrinterConnector receiptPrinters;
    FakeNetworkPrinterLink networkPrinter;
    FakeBluetoothClient bluetooth;
    FakeBuiltInPrinter builtInPrinter;
    FakeShareSheet share;
    FakeWhatsAppFiles whatsAppFiles;
    AppContext context;

    // A merchant on the fake backend with profile and settings rows; signed in with its identity
    // stored when `signedIn`.
    QString addMerchant(const QString& phone, const QString& password, bool signedIn = true);
};

// Every notice a state object emits, in order.
template <typename State> std::shared_ptr<QStringList> noticesOf(State* state)
{
    auto texts = std::make_shared<QStringList>();
    QObject::connect(state, &State::notice, state, [texts](const auto& n) { texts->append(n.text()); });
    return texts;
}

} // namespace velto::test
