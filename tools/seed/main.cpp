// velto-seed: a store file with one merchant's made-up shop, for benchmarks and screenshots.
//
//   velto-seed --out FILE [--phone 07701234567 --password …] [--customers N] [--contracts N]
//              [--payments-per-contract N] [--groups N] [--today yyyy-MM-dd] [--seed N] [--force]
//              [--portal-phone 07501112222 [--portal-prefs FILE]]
//
// Open the application on it by naming the file in the settings file ([store] dataFile=).

#include "core/BuildSettings.h"
#include "tools/seed/SeedData.h"
#include "tools/seed/StoreSeeder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

using namespace velto;
using namespace velto::seed;

namespace {

void say(const QString& line, FILE* to = stdout)
{
    // The text goes out as UTF-8 bytes with an explicit length, so no locale conversion touches it
    // on the way.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// Returns the exit code so that main can refuse and leave in one statement. Code 1 means the
// options or the existing file stopped the run; code 2 is used once seeding has begun.
int refuse(const QString& why)
{
    say(QStringLiteral("velto-seed: ") + why, stderr);
    return 1;
}

// There are three outcomes: an absent option gives the fallback, a whole number from 0 up gives
// itself, and anything else gives nullopt. So "--groups 0" yields 0, while "--groups -1" and
// "--groups x" yield nullopt. The fallback itself is not checked.
std::optional<int> count(const QCommandLineParser& args, const QString& name, int fallback)
{
    if (!args.isSet(name))
        return fallback;
    bool ok = false;
    const int n = args.value(name).toInt(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

// A store is a file and its write-ahead log beside it.
bool removeStore(const QString& path)
{
    // The empty suffix stands for the store file itself. Companions that do not exist are skipped,
    // and the first failed removal ends the loop. They must go too, because a leftover log would
    // lie beside the new store under the very name SQLite looks for.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(path + suffix);
        if (file.exists() && !file.remove())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velto-seed"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Fills a new store file with one merchant's shop."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("out"), QStringLiteral("The store file to create."), QStringLiteral("file")},
        {QStringLiteral("force"), QStringLiteral("Replace the file if it exists.")},
        {QStringLiteral("phone"), QStringLiteral("The merchant's phone (default 07701234567)."),
         QStringLiteral("phone"), QStringLiteral("07701234567")},
        {QStringLiteral("password"), QStringLiteral("The merchant's password (default Velto-2025)."),
         QStringLiteral("password"), QStringLiteral("Velto-2025")},
        {QStringLiteral("customers"),
         QStringLiteral("Customers (default a quarter of the contracts, at least 20)."), QStringLiteral("n")},
        {QStringLiteral("contracts"), QStringLiteral("Contracts (default 2000)."), QStringLiteral("n")},
        {QStringLiteral("payments-per-contract"),
         QStringLiteral("Payments of a contract at most (default 4)."), QStringLiteral("n")},
        {QStringLiteral("groups"), QStringLiteral("Groups (default 6)."), QStringLiteral("n")},
        {QStringLiteral("today"), QStringLiteral("The day the shop stands on (default the real date)."),
         QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("seed"), QStringLiteral("The generator's seed (default 1)."), QStringLiteral("n")},
        {QStringLiteral("portal-phone"),
         QStringLiteral("Also a portal customer with this phone (and the merchant's password)."),
         QStringLiteral("phone")},
        {QStringLiteral("portal-prefs"),
         QStringLiteral("The preferences file of a device the portal customer is signed in on."),
         QStringLiteral("file")},
    });
    // On --help or an option it does not know, process() prints its text and exits the program, so
    // the code below sees only options declared above.
    args.process(app);

    const QString out = args.value(QStringLiteral("out"));
    if (out.isEmpty())
        return refuse(QStringLiteral("--out FILE is required"));
    const std::optional<int> contracts = count(args, QStringLiteral("contracts"), 2000);
    // The fallback follows the contracts: 2000 give 500 customers, while 50 give 12, which is
    // raised to 20. When the contracts could not be read, 0 merely avoids dereferencing an empty
    // optional; the check below then refuses the run.
    const std::optional<int> customers =
        count(args, QStringLiteral("customers"), contracts ? std::max(20, *contracts / 4) : 0);
    const std::optional<int> perContract = count(args, QStringLiteral("payments-per-contract"), 4);
    const std::optional<int> groups = count(args, QStringLiteral("groups"), 6);
    // All four are tested together before use, so every later dereference is of a filled optional.
    if (!contracts || !customers || !perContract || !groups)
        return refuse(QStringLiteral("counts are whole numbers, 0 or more"));
    // The shared parser lets 0 through, so this option needs its own lower bound.
    if (*perContract < 1)
        return refuse(
            QStringLiteral("--payments-per-contract must be at least 1 (a finished contract was paid)"));
    QDate today = QDate::currentDate();
    if (args.isSet(QStringLiteral("today"))) {
        // Text that does not fit the format, or a day that does not exist such as 2025-02-30,
        // gives an invalid date.
        today = QDate::fromString(args.value(QStringLiteral("today")), QStringLiteral("yyyy-MM-dd"));
        if (!today.isValid())
            return refuse(QStringLiteral("--today takes a date as yyyy-MM-dd"));
    }
    // Starts as true because the conversion sets it only when the option is given; the default
    // seed of 1 must pass the check too.
    bool seedOk = true;
    const quint64 seed =
        args.isSet(QStringLiteral("seed")) ? args.value(QStringLiteral("seed")).toULongLong(&seedOk) : 1;
    if (!seedOk)
        return refuse(QStringLiteral("--seed takes a whole number"));

    // Removal waits until the counts, the date and the seed have been accepted, so a mistyped one
    // does not cost the user an existing store. It must still come before seeding, which needs a
    // path without a store.
    if (QFileInfo::exists(out)) {
        if (!args.isSet(QStringLiteral("force")))
            return refuse(QStringLiteral("%1 exists; add --force to replace it").arg(out));
        if (!removeStore(out))
            return refuse(QStringLiteral("cannot remove %1").arg(out));
    }

    // Only the phone and password are set here; the shop's name, city and district keep the
    // defaults of the struct.
    StoreSeeder::Merchant merchant;
    merchant.phone = args.value(QStringLiteral("phone"));
    merchant.password = args.value(QStringLiteral("password"));
    // The values are matched by position and all are ints, so the compiler would not notice a
    // swapped pair. The two debt book fields are left out and keep their defaults of 3 books and
    // 12 pages.
    const StoreSeeder::Sizes sizes{*customers, *contracts, *perContract, *groups};

    // Timing covers the seeding and the optional portal customer, not the option checks or the
    // removal of an old store.
    QElapsedTimer timer;
    timer.start();
    SeedData data(seed, today);
    const StoreSeeder seeder(BuildSettings::load());
    const Result<StoreSeeder::Made> made = seeder.seed(out, merchant, sizes, data);
    if (!made) {
        say(QStringLiteral("velto-seed: ") + made.error().toString(), stderr);
        return 2;
    }
    if (args.isSet(QStringLiteral("portal-phone"))) {
        // This has to follow a successful seed: it works on the store just written and needs the
        // merchant's e-mail from the result. Without --portal-prefs the value passed is empty. If
        // this step fails, the program exits with 2 and the seeded store stays on disk.
        const Result<QString> portal =
            seeder.addPortalCustomer(out, args.value(QStringLiteral("portal-phone")), merchant.password,
                                     args.value(QStringLiteral("portal-prefs")), made->email);
        if (!portal) {
            say(QStringLiteral("velto-seed: portal customer: ") + portal.error().toString(), stderr);
            return 2;
        }
    }
    const double seconds = double(timer.elapsed()) / 1000.0;

    QStringList standings;
    // The cast relies on the standings being numbered from 0 without gaps, the same numbering that
    // indexes the array. Standings with a count of 0 are listed as well.
    for (int i = 0; i < SeedData::StandingCount; ++i)
        standings << QStringLiteral("%1 %2")
                         .arg(SeedData::standingName(SeedData::Standing(i)))
                         .arg(made->standings[size_t(i)]);
    QStringList kinds;
    // QMap iterates in key order, so the kinds print in the same order on each run.
    for (auto it = made->kinds.cbegin(); it != made->kinds.cend(); ++it)
        kinds << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    // The summary goes to stdout and is reached only when every requested step succeeded. Its
    // counts come from what the seeder reports as written, not from the sizes asked for.
    say(QStringLiteral("store: %1").arg(out));
    say(QStringLiteral("today: %1, seed %2").arg(today.toString(Qt::ISODate)).arg(seed));
    say(QStringLiteral("customers: %1 (suppliers %2, without a type %3, with a guarantor %4)")
            .arg(made->customers)
            .arg(made->suppliers)
            .arg(made->untyped)
            .arg(made->guaranteed));
    say(QStringLiteral("groups: %1").arg(made->groups));
    say(QStringLiteral("contracts: %1 (%2; %3)")
            .arg(made->contracts)
            .arg(standings.join(QStringLiteral(", ")), kinds.join(QStringLiteral(", "))));
    say(QStringLiteral("payments: %1").arg(made->payments));
    say(QStringLiteral("debt books: %1 (%2 pages)").arg(made->debtBooks).arg(made->debtPages));
    // One decimal is printed, so 12340 ms reads as 12.3 s.
    say(QStringLiteral("took: %1 s").arg(seconds, 0, 'f', 1));
    // The merchant's phone is shown in the display form the seeder returned, whereas the portal
    // phone below is repeated as it was typed.
    say(QStringLiteral("login: phone %1 password %2").arg(made->phone, merchant.password.trimmed()));
    if (args.isSet(QStringLiteral("portal-phone")))
        say(QStringLiteral("portal customer: phone %1, same password")
                .arg(args.value(QStringLiteral("portal-phone"))));
    return 0;
}
