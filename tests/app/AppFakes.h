/*
 * Gathers the fakes a view needs and joins them in one AppContext, which keeps pointers into the
 * fixture itself, so a copied fixture would still point at the original's members.
 */
#pragma once

#include "common/AppContext.h"
#include "support/Await.h"
#include "support/DiagCapture.h"
#include "support/FakeBackend.h"
#include "support/FakePlatform.h"

namespace velto::test {

// A context of fakes around the fake data backend.
struct AppFixture
{
    FakePreferenceStore prefs;
    FakeClock clock;
    FakeBackend backend;
    FakeAppInfo appInfo;
    FakeExternalLinks links;
    FakeBiometrics biometrics;
    // Declared last because members are built in order and it takes three of those above.
    AppContext context{backend, prefs, clock};

    AppFixture()
    {
        context.appInfo = &appInfo;
        context.links = &links;
        context.biometrics = &biometrics;
    }
};

} // namespace velto::test
