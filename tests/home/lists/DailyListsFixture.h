#pragma once

// A merchant of the late and due-today lists on the embedded store, at a fixed moment, over a
// client that fails on demand.
#include "backend/BackendClient.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velto::test {

inline const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0));

// The store's client with failures a test switches on: the next list loads, the link lookups of
// some customers and the pushes to some portal accounts.
class FlakyClient : public BackendClient
{
    class Functions : public FunctionsClient
    {
    public:
        explicit Functions(FlakyClient& owner) : m_owner(owner) {}
        QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                     const QString& subPath) override
        {
            if (m_owner.failPushTo.contains(body.value(QStringLiteral("user_id")).toString()))
                co_return FunctionResponse{500, QByteArray("{\"error\":\"internal\"}")};
            co_return co_await m_owner.m_inner.functions().invoke(name, body, subPath);
        }

    private:
        FlakyClient& m_owner;
    };

public:
    explicit FlakyClient(BackendClient& inner) : m_inner(inner), m_functions(*this) {}
    QCoro::Task<Result<RowList>> executeQuery(Query query) override
    {
        if (query.table == QLatin1String("installments") && loadDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(loadDelayMs));
        if (query.table == QLatin1String("installments") && failLoads > 0 && loadsBeforeFailing-- <= 0) {
            --failLoads;
            co_return Error{QStringLiteral("network"), QStringLiteral("connection reset"), {}};
        }
        if (query.table == QLatin1String("customer_links"))
            for (const Filter& filter : query.filters)
                if (filter.column == QLatin1String("customer_table_id") &&
                    failLinksOf.contains(filter.value.toString()))
                    co_return Error{QStringLiteral("network"), QStringLiteral("timed out"), {}};
        co_return co_await m_inner.executeQuery(std::move(query));
    }
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params) override
    {
        co_return co_await m_inner.rpc(name, params);
    }
    AuthClient& auth() override { return m_inner.auth(); }
    FunctionsClient& functions() override { return m_functions; }

    int failLoads = 0;
    int loadsBeforeFailing = 0; // list loads (pages) answered before the failures start
    int loadDelayMs = 0;        // each list load answers this much later
    QStringList failLinksOf;    // customers whose link lookup fails
    QStringList failPushTo;

private:
    BackendClient& m_inner;
    Functions m_functions;
};

// A merchant signed in on the store at a fixed moment, with its customers and contracts.
struct Ledger
{
    StoreFixture store;
    FakePreferenceStore prefs;
    FakeClock clock{kNow};
    std::unique_ptr<local::LocalBackendClient> client = store.openClient(prefs, clock);
    Account merchant = signUpMerchant(*client, QStringLiteral("7701234567"));
    FlakyClient flaky{*client};
    FakeContext fx{flaky, prefs, clock};

    Ledger() { must(prefs.setText(QStringLiteral("UserID"), merchant.id), "identity"); }

    QString contract(const QString& customer, const QString& due, double remaining, const QString& type,
                     const QVariant& group = {}, double monthly = 50000,
                     const QVariant& item = QStringLiteral("ثلاجة"))
    {
        return insertReturningId(*client, QStringLiteral("installments"),
                                 RowMap{{"customer_id", customer},
                                        {"group_id", group},
                                        {"item_type", item},
                                        {"total_with_interest", 600000},
                                        {"monthly_payment", monthly},
                                        {"remaining_amount", remaining},
                                        {"start_date", QStringLiteral("2025-01-01")},
                                        {"due_date", due},
                                        {"installment_type", type},
                                        {"user_id", merchant.id}});
    }
    // `count` monthly contracts of `customer` paying 1000 a month, due on the days before 4 March
    // 2026 in turn (`days` of them), owing what `remaining` says for each (5000 without it).
    void lateContracts(const QString& customer, int count, int days,
                       const std::function<double(int)>& remaining = {})
    {
        RowList many;
        for (int i = 0; i < count; ++i)
            many.append(
                RowMap{{"customer_id", customer},
                       {"monthly_payment", 1000},
                       {"remaining_amount", remaining ? remaining(i) : 5000},
                       {"due_date", QVariant(QDate(2026, 3, 4).addDays(-(i % days)).toString(Qt::ISODate))},
                       {"installment_type", "monthly"},
                       {"user_id", merchant.id}});
        must(run(client->from(QStringLiteral("installments")).insert(many).execute()), "seed");
    }
    // Links `customer` to a new portal account; the account's id.
    QString link(const QString& customer, const QString& national, bool active)
    {
        FakePreferenceStore portalPrefs;
        auto portal = store.openClient(portalPrefs, clock);
        const Account account = signUpPortalCustomer(*portal, national);
        insertReturningId(*client, QStringLiteral("customer_links"),
                          RowMap{{"user_id", merchant.id},
                                 {"customer_table_id", customer},
                                 {"phone", QStringLiteral("0") + national},
                                 {"is_active", QVariant(active)}});
        // A link to a customer who signed up starts pending: the customer approves it.
        if (active)
            must(run(portal->from(QStringLiteral("customer_links"))
                         .update(RowMap{{"is_active", true}})
                         .eq(QStringLiteral("customer_table_id"), customer)
                         .execute()),
                 "approve the link");
        return account.id;
    }
    RowList notices()
    {
        RowList rows;
        local::Database& db = client->database();
        const QVariant count = scalar(db, QStringLiteral("SELECT COUNT(*) FROM function_notices"));
        for (int i = 0; i < count.toInt(); ++i) {
            RowMap row;
            row.insert(
                QStringLiteral("target"),
                scalar(db,
                       QStringLiteral("SELECT target_id FROM function_notices ORDER BY id LIMIT 1 OFFSET ?"),
                       {i}));
            row.insert(
                QStringLiteral("title"),
                scalar(db, QStringLiteral("SELECT title FROM function_notices ORDER BY id LIMIT 1 OFFSET ?"),
                       {i}));
            row.insert(
                QStringLiteral("message"),
                scalar(db,
                       QStringLiteral("SELECT message FROM function_notices ORDER BY id LIMIT 1 OFFSET ?"),
                       {i}));
            rows.append(row);
        }
        return rows;
    }
};

} // namespace velto::test
