// velto-migrate: brings a PostgreSQL database up to the migrations built into it (db/migrations).
//
//   velto-migrate [--dir FOLDER] "CONNINFO"
//
// CONNINFO connects as the schema's owner (a libpq connection string; the password comes from
// the password or service file, never the command line).
#include "backend/postgres/PgMigrator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString folder = QLatin1String(velto::pg::BuiltInMigrations);
    const qsizetype dirAt = args.indexOf(QStringLiteral("--dir"));
    if (dirAt >= 0 && dirAt + 1 < args.size()) {
        folder = args.at(dirAt + 1);
        args.remove(dirAt, 2);
    }
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (args.size() != 1) {
        err << "usage: velto-migrate [--dir FOLDER] CONNINFO\n";
        return 2;
    }
    const auto applied = velto::pg::PgMigrator::apply(args.first(), folder);
    if (!applied) {
        err << "velto-migrate: " << applied.error().message << ": " << applied.error().details << "\n";
        return 1;
    }
    for (int v : *applied)
        out << "applied " << v << "\n";
    out << (applied->isEmpty() ? "up to date\n" : "done\n");
    return 0;
}
