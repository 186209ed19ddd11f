#pragma once

// A merchant signed up on an embedded file store, its id stored as `UserID`, and its shop written
// straight into the file in one transaction (SQL with "{merchant}" standing for the merchant's id):
// the benchmarks' stores of tens of thousands of rows.

#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QString>

namespace velto::bench {

struct BenchShop
{
    test::StoreFixture store;
    test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};

    explicit BenchShop(QString seedSql)
    {
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        // The client's first read opens the store, its migrations and rules included.
        store.rows(
            test::StoreFixture::from(QStringLiteral("customers")).select(QStringLiteral("id")).limit(1));
        const QString seed = seedSql.replace(QStringLiteral("{merchant}"), merchant.id);
        Status seeded = store.db.transaction([&] { return store.db.exec(seed); });
        if (!seeded)
            qFatal("seeding failed: %s", qPrintable(seeded.error().toString()));
    }
};

// `customers` customers (one in a hundred without a name), 10 groups, and `contracts` contracts spread
// over the customers: one in five paid off, due dates from 100 days before 15 July 2025 to 100 days
// after, the three types written loosely and some without one, one in four without a group.
inline QString installmentsShopSql(int customers, int contracts)
{
    return QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {customers})
INSERT INTO customers (id, user_id, cust_name, cust_phone, type, created_at)
  SELECT printf('c-%05d', i), '{merchant}', CASE WHEN i % 100 = 0 THEN NULL ELSE 'زبون رقم ' || i END,
         printf('+964770%07d', i), 'حساب عميل',
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2024-01-01', '+' || (i * 60) || ' seconds')
  FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO groups (id, user_id, group_name, created_at)
  SELECT printf('g-%02d', i), '{merchant}', 'مجموعة ' || i, '2024-01-01T00:00:00+00:00' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {contracts})
INSERT INTO installments (user_id, customer_id, group_id, item_type, notes, sponsor_name, sale_price,
                          interest_rate, total_with_interest, monthly_payment, remaining_amount,
                          start_date, due_date, installment_type, created_at)
  SELECT '{merchant}', printf('c-%05d', 1 + i % {customers}),
         CASE WHEN i % 4 = 0 THEN NULL ELSE printf('g-%02d', 1 + i % 10) END,
         'صنف ' || (i % 300), 'ملاحظة', 'كفيل ' || (i % 700), 400000, 25, 500000, 50000,
         CASE WHEN i % 5 = 0 THEN 0 ELSE 1000 * (i % 500) END,
         date('2025-07-15', '-' || (i % 365) || ' days'),
         date('2025-07-15', printf('%+d days', i % 200 - 100)),
         CASE i % 4 WHEN 0 THEN 'monthly' WHEN 1 THEN 'Daily' WHEN 2 THEN ' weekly ' ELSE NULL END,
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || i || ' seconds')
  FROM n;
)sql")
        .replace(QStringLiteral("{customers}"), QString::number(customers))
        .replace(QStringLiteral("{contracts}"), QString::number(contracts));
}

// A shop at lifetime scale: 10,000 customers, 100,000 contracts, and ten payments on each contract
// over the year before 15 July 2025 (a few thousand of them on that day).
inline constexpr int LifetimeContracts = 100000;
inline constexpr int LifetimePayments = 1000000;
inline QString lifetimeShopSql()
{
    return installmentsShopSql(10000, LifetimeContracts) + QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT INTO payments (installment_id, customer_id, group_id, amount_paid, payment_date, user_id, created_at)
  SELECT c.id, c.customer_id, c.group_id, 25000 + 1000 * (n.i % 7),
         date('2025-07-15', '-' || ((c.rowid * 7 + n.i * 13) % 365) || ' days'), '{merchant}',
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || (c.rowid * 10 + n.i) || ' seconds')
  FROM installments c CROSS JOIN n;
)sql");
}

} // namespace velto::bench
