#pragma once

#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

namespace velto::test {

// A merchant signed up on an embedded store, the device's fakes over that store, and the merchant
// stored as the signed-in one unless `SignedOut` is asked for. Link velto_test_context and
// velto_test_store.
struct MerchantStore
{
    enum class Identity
    {
        Stored,
        SignedOut
    };

    explicit MerchantStore(Identity identity = Identity::Stored)
    {
        if (identity == Identity::Stored)
            must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
    }

    StoreFixture store;
    Account merchant = signUpMerchant(store.client(), QStringLiteral("7701234567"));
    FakeContext fx{store.client(), store.prefs, store.clock};
};

} // namespace velto::test
