// A payment on the shared PostgreSQL backend, called as bare SQL over libpq on a Unix socket:
// `SELECT public.save_payment_tx_v2(...)` on one connection of velto_server that names its
// merchant's session once, on a store of 10,000 contracts, every call a committed transaction
// with its row lock, its checks and its realtime notifications. The anchor a payment through the
// application's PostgreSQL client is measured against in the same run.
//
// Beside it, the time from sending a payment on one connection to its change's notification
// reaching a second connection that listens on the merchant's channel: the floor under a change
// reaching another client's window.
//
// The cluster is the one VELTO_PG_TEST_DSN names (an admin connection), else a private one
// started with scripts/pg-cluster.sh for the run.

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int Contracts = 10'000;

std::string shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe.get()))
        out += buffer.data();
    return out;
}

std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Server
{
    std::string clusterDir; // set when this run started the cluster
    std::string admin;      // connection string of a superuser, without a database

    Server()
    {
        if (const char* dsn = std::getenv("VELTO_PG_TEST_DSN"); dsn && *dsn) {
            admin = dsn;
            return;
        }
        // "export NAME='value'" lines.
        const std::string env = shell(std::string(VELTO_SOURCE_DIR) + "/scripts/pg-cluster.sh start");
        const auto value = [&](const std::string& name) {
            const auto at = env.find("export " + name + "='");
            if (at == std::string::npos)
                throw std::runtime_error("no test cluster: " + env);
            const auto from = at + name.size() + 9;
            return env.substr(from, env.find('\'', from) - from);
        };
        clusterDir = value("VELTO_PG_DIR");
        admin = value("VELTO_PG_TEST_DSN");
    }
    ~Server()
    {
        if (!clusterDir.empty())
            (void)std::system(
                (std::string(VELTO_SOURCE_DIR) + "/scripts/pg-cluster.sh stop " + clusterDir).c_str());
    }
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Reply = std::unique_ptr<PGresult, decltype(&PQclear)>;

Connection connect(const std::string& conninfo)
{
    Connection c(PQconnectdb(conninfo.c_str()), PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c.get()));
    return c;
}

std::string scalar(PGconn* c, const std::string& sql)
{
    Reply r(PQexec(c, sql.c_str()), PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
    return PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

// A database of its own with every migration and one merchant's shop; the merchant's session.
struct Shop
{
    Server server;
    std::string database = "velto_bench_" + std::to_string(getpid());
    std::string token;
    std::string uid;

    Shop()
    {
        {
            Connection admin = connect(server.admin);
            scalar(admin.get(), "CREATE DATABASE " + database);
        }
        const std::string dsn = server.admin + " dbname=" + database;
        if (std::system(
                (std::string(VELTO_SOURCE_DIR) + "/scripts/pg-migrate.sh " + quoted(dsn) + " >/dev/null")
                    .c_str()) != 0)
            throw std::runtime_error("migrations failed");
        Connection owner = connect(dsn);
        scalar(owner.get(), "UPDATE velto_private.settings SET value = '4' WHERE key = 'bcrypt_cost'");
        // A sign-up claims its phone's verified one-time code by the proof the check answered; the
        // bench proves the phone directly, with a proof of its own.
        scalar(owner.get(),
               "INSERT INTO velto_private.otp_codes (phone, salt, code_digest, expires_at, "
               "consumed, verified_at, proof_digest) VALUES ('+9647700000001', '', '', now(), true, "
               "now(), velto_private.sha256_hex('bench-proof'))");
        const std::string session =
            scalar(owner.get(),
                   "SELECT velto.sign_up('9647700000001@velto.app', 'bench-secret', 'bench-proof')::text");
        uid = scalar(owner.get(), "SELECT ('" + session + "'::jsonb -> 'user' ->> 'id')");
        token = scalar(owner.get(), "SELECT ('" + session + "'::jsonb ->> 'access_token')");
        scalar(owner.get(),
               "INSERT INTO users_full_profile (id, phone) VALUES ('" + uid + "', '+9647700000001')");
        scalar(owner.get(),
               "INSERT INTO customers (id, user_id, cust_name) SELECT ('00000000-0000-4000-8000-' || "
               "lpad(n::text, 12, '0'))::uuid, '" +
                   uid + "', 'زبون' FROM generate_series(1, " + std::to_string(Contracts) + ") n");
        scalar(owner.get(),
               "INSERT INTO installments (id, user_id, customer_id, total_with_interest, remaining_amount) "
               "SELECT ('00000000-0000-4000-9000-' || lpad(n::text, 12, '0'))::uuid, '" +
                   uid +
                   "', ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 1e12, 1e12 "
                   "FROM generate_series(1, " +
                   std::to_string(Contracts) + ") n");
        scalar(owner.get(), "VACUUM ANALYZE");
    }
    ~Shop()
    {
        try {
            Connection admin = connect(server.admin);
            scalar(admin.get(), "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    std::string client() const { return server.admin + " dbname=" + database + " user=velto_server"; }
};

Shop& shop()
{
    static Shop s;
    return s;
}

std::string idOf(const char* prefix, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%012d", prefix, n);
    return text;
}

void BM_PaymentBarePlpgsql(benchmark::State& state)
{
    Shop& s = shop();
    Connection c = connect(s.client());
    scalar(c.get(), "SELECT set_config('velto.token', '" + s.token + "', false)");
    const char* sql = "SELECT public.save_payment_tx_v2(p_customer_id => $1, p_installment_id => $2, "
                      "p_payment_date => $3, p_amount_paid => $4, p_user_id => $5, p_due_date => $6)";
    std::mt19937 random(7);
    std::uniform_int_distribution<int> contract(1, Contracts);
    static long long amount = 0; // across runs: no two calls repeat a payment
    for (auto _ : state) {
        const int n = contract(random);
        const std::string customer = idOf("00000000-0000-4000-8000-", n);
        const std::string installment = idOf("00000000-0000-4000-9000-", n);
        const std::string paid = std::to_string(++amount);
        const char* values[] = {customer.c_str(), installment.c_str(), "2026-12-16",
                                paid.c_str(),     s.uid.c_str(),       "2027-01-16"};
        Reply r(PQexecParams(c.get(), sql, 6, nullptr, values, nullptr, nullptr, 0), PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK ||
            std::string(PQgetvalue(r.get(), 0, 0)).find("\"success\": true") == std::string::npos) {
            state.SkipWithError(PQresultErrorMessage(r.get()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaymentBarePlpgsql)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// Waits until `c` has a notification whose payload names the payments table.
bool awaitPaymentNotice(PGconn* c)
{
    for (;;) {
        pollfd fd{PQsocket(c), POLLIN, 0};
        if (poll(&fd, 1, 5000) <= 0 || !PQconsumeInput(c))
            return false;
        while (PGnotify* n = PQnotifies(c)) {
            const bool payment = std::string(n->extra).find("\"table\": \"payments\"") != std::string::npos;
            PQfreemem(n);
            if (payment)
                return true;
        }
    }
}

void BM_PaymentReachesListener(benchmark::State& state)
{
    Shop& s = shop();
    Connection payer = connect(s.client());
    Connection listener = connect(s.client());
    for (PGconn* c : {payer.get(), listener.get()})
        scalar(c, "SELECT set_config('velto.token', '" + s.token + "', false)");
    const std::string channel = scalar(listener.get(), "SELECT (velto.my_channels())[1]");
    scalar(listener.get(), "LISTEN \"" + channel + "\"");
    const char* sql = "SELECT public.save_payment_tx_v2(p_customer_id => $1, p_installment_id => $2, "
                      "p_payment_date => $3, p_amount_paid => $4, p_user_id => $5, p_due_date => $6)";
    static long long amount = 1'000'000'000; // apart from the other benchmark's amounts
    int n = 0;
    for (auto _ : state) {
        n = n % Contracts + 1;
        const std::string customer = idOf("00000000-0000-4000-8000-", n);
        const std::string installment = idOf("00000000-0000-4000-9000-", n);
        const std::string paid = std::to_string(++amount);
        const char* values[] = {customer.c_str(), installment.c_str(), "2026-12-16",
                                paid.c_str(),     s.uid.c_str(),       "2027-01-16"};
        const auto start = std::chrono::steady_clock::now();
        if (!PQsendQueryParams(payer.get(), sql, 6, nullptr, values, nullptr, nullptr, 0)) {
            state.SkipWithError(PQerrorMessage(payer.get()));
            break;
        }
        if (!awaitPaymentNotice(listener.get())) {
            state.SkipWithError("no notification");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        while (PGresult* r = PQgetResult(payer.get()))
            PQclear(r);
    }
}
BENCHMARK(BM_PaymentReachesListener)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
