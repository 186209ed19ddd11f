#pragma once

#include "app/account/AccountIdentity.h"
#include "common/AppContext.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/FakePlatform.h"

#include <memory>

namespace velto::test {

// One context of fakes per test.
struct AccountFixture
{
    AccountFixture();
    FakeBackend backend;
    FakePreferenceStore prefs;
    FakeClock clock;
    FakePush push;
    FakeImagePicker picker;
    FakeBiometrics biometrics;
    AppContext context{backend, prefs, clock};

    // A merchant with profile and settings rows, signed in, identity stored.
    QString addMerchant(const QString& phone, const QString& password, bool signedIn = true);
};

// Every notice a state object emits, in order.
template <typename State> std::shared_ptr<QStringList> noticesOf(State* state)
{
    auto texts = std::make_shared<QStringList>();
    QObject::connect(state, &State::notice, state, [texts](const Notice& n) { texts->append(n.text()); });
    return texts;
}

} // namespace velto::test
