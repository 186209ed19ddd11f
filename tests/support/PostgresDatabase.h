#pragma once

// A database of its own on the private PostgreSQL cluster that scripts/test.sh starts (it
// exports VELTO_PG_TEST_DSN, a superuser's connection string): created, migrated with the
// program's own migrator, dropped again at the end.

#include <QString>
#include <QStringList>

#include <memory>

namespace velto::test {

class PostgresDatabase
{
public:
    // A fresh migrated database, or nothing with `why` saying what is missing (no cluster, or it
    // refused). `required`: the environment asks every cluster test to run (VELTO_PG_REQUIRED=1).
    static std::unique_ptr<PostgresDatabase> create(QString* why);
    static bool required();
    ~PostgresDatabase();

    // The connection strings of the server role and of the superuser, on this database.
    QString serverConninfo() const;
    QString adminConninfo() const;
    // Runs statements as the superuser (seeding, or what a test breaks on purpose); false on error.
    bool admin(const QString& sql, QString* why = nullptr) const;
    // The first value of a query run as the superuser with `$1 …` bound, as text; null for none.
    QString value(const QString& sql, const QStringList& params = {}) const;
    // Records that the phone ("+9647…") was just proved with a one-time code, as the code's check
    // records it (the proof's digest), and answers the proof a sign-up of it presents.
    QString provePhone(const QString& storedPhone) const;

private:
    PostgresDatabase(QString server, QString name) : m_server(std::move(server)), m_name(std::move(name)) {}
    QString m_server; // the superuser's DSN, to the maintenance database
    QString m_name;
};

} // namespace velto::test
