/*
 * Seeds rows for two merchants in one embedded store, so a daily list's test can check both what
 * is found and what is kept out. Construction signs the merchant up, builds the context over the
 * same client, preferences and clock, then stores the merchant's id and inserts both customers.
 * The row helpers hand back the new row's id, so a contract is seeded before the payment that
 * names it.
 */
#pragma once

// The daily lists' tests over the embedded store: the merchant signed in (today is 2025-07-15 on
// the fixture's clock) with a customer of its own, and another merchant "m2" with a customer.
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

namespace velto::test {

struct DailyListsStore
{
    // Must stay the first member: members are initialised in declaration order, and the sign-up
    // and the context both use the store.
    StoreFixture store;
    Account merchant = signUpMerchant(store.client(), QStringLiteral("7701234567"));
    FakeContext fx{store.client(), store.prefs, store.clock};
    QString customer;
    QString stranger;

    explicit DailyListsStore(const QString& customerName = QStringLiteral("سارة"))
    {
        must(store.prefs.setText(QStringLiteral("UserID"), merchant.id), "store the merchant");
        customer =
            store.seed(QStringLiteral("customers"), {{"user_id", merchant.id}, {"cust_name", customerName}});
        store.merchant(QStringLiteral("m2"));
        stranger = store.seed(QStringLiteral("customers"),
                              {{"user_id", "m2"}, {"cust_name", QStringLiteral("غريب")}});
    }
    // A contract of the merchant's customer, or with `owner` of the other merchant's.
    QString contract(const QString& item, const QVariant& start, const QVariant& remaining,
                     const QString& owner = {},
                     const QString& createdAt = QStringLiteral("2025-07-15T09:00:00"))
    {
        // The flag picks owner and customer together. Any non-empty owner gets the stranger as its
        // customer, so only "m2" gives a row whose two ids agree.
        const bool mine = owner.isEmpty();
        return store.seed(QStringLiteral("installments"), {{"user_id", mine ? merchant.id : owner},
                                                           {"customer_id", mine ? customer : stranger},
                                                           {"item_type", item},
                                                           {"remaining_amount", remaining},
                                                           {"start_date", start},
                                                           {"due_date", QStringLiteral("2025-08-15")},
                                                           {"created_at", createdAt}});
    }
    // The owner is not looked up from the installment, so a payment on an "m2" contract needs "m2"
    // passed here again.
    QString payment(const QString& installment, double amount, const QString& day, const QString& owner = {})
    {
        const bool mine = owner.isEmpty();
        return store.seed(QStringLiteral("payments"), {{"user_id", mine ? merchant.id : owner},
                                                       {"installment_id", installment},
                                                       {"customer_id", mine ? customer : stranger},
                                                       {"amount_paid", amount},
                                                       {"payment_date", day}});
    }
};

} // namespace velto::test
