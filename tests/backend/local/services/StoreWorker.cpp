// A second process on a store file, for the tests that need one. It signs in, then:
//   pay <store> <email> <password> <count> <firstDay>
//       pays on the merchant's contracts in turn (amount 7, a new payment date each time) and
//       prints "saved <payment id>" after each commit, "refused <reason>" for a refusal;
//   pay-delegate <store> <email> <password> <count> <firstDay> <delegateId>
//       the same through the delegate's procedure, in that delegate's name;
//   customer <store> <email> <password> <name>
//       adds one customer and prints "saved <id>".
// Lines are flushed at once, so a parent that kills the process knows what was committed.

#include "backend/local/LocalBackendClient.h"
#include "platform/SystemClock.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>

using namespace velto;
using velto::test::run;

namespace {

void say(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString& why)
{
    say(QStringLiteral("error ") + why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return fail(QStringLiteral("usage: pay|customer <store> <email> <password> …"));
    const QString mode = args.at(1);

    test::FakePreferenceStore prefs;
    SystemClock clock;
    local::LocalBackendClient::Options options;
    options.path = args.at(2);
    local::LocalBackendClient client(options, prefs, clock);
    if (auto st = client.open(); !st)
        return fail(st.error().toString());
    auto session = run(client.auth().signInWithPassword(args.at(3), args.at(4)));
    if (!session)
        return fail(session.error().toString());
    const QString uid = session->user.id;

    if (mode == QLatin1String("customer")) {
        auto row = run(client.from(QStringLiteral("customers"))
                           .insert(RowMap{{"user_id", uid}, {"cust_name", args.at(5)}})
                           .select(QStringLiteral("id"))
                           .single());
        if (!row)
            return fail(row.error().toString());
        say(QStringLiteral("saved ") + row->text(QStringLiteral("id")));
        return 0;
    }
    const bool byDelegate = mode == QLatin1String("pay-delegate");
    if ((mode != QLatin1String("pay") && !byDelegate) || args.size() < (byDelegate ? 8 : 7))
        return fail(QStringLiteral("unknown mode"));

    const int count = args.at(5).toInt();
    const int firstDay = args.at(6).toInt();
    auto contracts = run(client.from(QStringLiteral("installments"))
                             .select(QStringLiteral("id, customer_id, group_id"))
                             .eq(QStringLiteral("user_id"), uid)
                             .order(QStringLiteral("created_at"))
                             .execute());
    if (!contracts || contracts->isEmpty())
        return fail(QStringLiteral("no contracts"));
    // From the day the fixture's contracts start: a payment before its contract is refused.
    const QDate start(2025, 7, 1);
    for (int i = 0; i < count; ++i) {
        const RowMap& c = contracts->at(i % contracts->size());
        QVariantMap params{{"p_customer_id", c.value(QStringLiteral("customer_id"))},
                           {"p_installment_id", c.value(QStringLiteral("id"))},
                           {"p_payment_date", start.addDays(firstDay + i).toString(Qt::ISODate)},
                           {"p_amount_paid", 7},
                           {"p_notes", QString()},
                           {"p_user_id", uid},
                           {"p_group_id", c.value(QStringLiteral("group_id"))},
                           {"p_remaining_amount", 0},
                           {"p_due_date", QStringLiteral("2030-01-01")}};
        if (byDelegate)
            params.insert(QStringLiteral("p_delegate_id"), args.at(7));
        const QString procedure =
            byDelegate ? QStringLiteral("save_payment_delegate") : QStringLiteral("save_payment_tx_v2");
        auto reply = run(client.rpc(procedure, params));
        if (!reply)
            return fail(reply.error().toString());
        const QVariantMap map = reply->toMap();
        if (map.value(QStringLiteral("success")).toBool())
            say(QStringLiteral("saved ") + map.value(QStringLiteral("payment_id")).toString());
        else
            say(QStringLiteral("refused ") + map.value(QStringLiteral("error")).toString());
    }
    return 0;
}
