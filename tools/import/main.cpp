// velto-import: carries a shop's embedded store file over into a migrated PostgreSQL database, so
// that the shop goes on with the shared server: its accounts (same phone, same password), every row
// of the application's tables with its id, in one transaction.
//
//   velto-import [--overwrite] STORE_FILE "CONNINFO"
//
// CONNINFO connects as the cluster's superuser (a libpq connection string; the password comes from
// the password or service file, never the command line). An id the server holds already refuses the
// whole import unless --overwrite gives those rows the store's values. The file is only read: a copy
// of it is brought up to this version's schema first.
#include "ServerImport.h"
#include "StoreSnapshot.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    velto::import::ImportOptions options;
    options.overwrite = args.removeAll(QStringLiteral("--overwrite")) > 0;
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (args.size() != 2 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: velto-import [--overwrite] STORE_FILE CONNINFO\n";
        return 2;
    }
    if (velto::import::namesPassword(args.at(1))) {
        err << "velto-import: the connection string names a password; put it in the password file "
               "(~/.pgpass or PGPASSFILE) instead, never on the command line\n";
        return 2;
    }
    auto snapshot = velto::import::StoreSnapshot::take(args.at(0));
    if (!snapshot) {
        err << "velto-import: " << snapshot.error().message << "\n";
        return 1;
    }
    const auto carried = velto::import::importStore((*snapshot)->database(), args.at(1), options);
    if (!carried) {
        err << "velto-import: " << carried.error().message;
        if (!carried.error().details.isEmpty())
            err << ": " << carried.error().details;
        err << "\n";
        return 1;
    }
    if ((*snapshot)->fileVersion() < velto::import::StoreSnapshot::currentVersion())
        out << "store version " << (*snapshot)->fileVersion() << ", read as version "
            << velto::import::StoreSnapshot::currentVersion() << " (the file itself is unchanged)\n";
    for (const auto& table : *carried)
        out << table.table << ": " << table.rows << "\n";
    out << "done\n";
    return 0;
}
