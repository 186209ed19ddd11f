#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The receipt printer and paper a screen keeps for the receipts it prints: what the merchant's
// desktop printing preferences name, matched against the printers of this machine. One is held by
// the screen's state (see `heldBy`), so every receipt of that screen reads the same fields.
class PrintPrefs : public QObject
{
    Q_OBJECT
public:
    explicit PrintPrefs(QObject* parent = nullptr);

    // The one kept on `state` (created on first use; it lives as long as `state`).
    static PrintPrefs& heldBy(QObject& state);

    // "roll_58", "roll_80", "a5" or whatever the row stores; "roll_80" until a lookup finds a row.
    QString paper() const { return m_paper; }
    // The system name of the printer found, none when the lookup found none.
    std::optional<QString> printer() const { return m_printer; }

    // Reads the merchant's preferences row for "windows" and finds its printer among `printers`
    // (the system's printer names). Every lookup starts afresh: a printer found earlier is
    // forgotten and the paper is "roll_80" again, so a printer that was unplugged or a preference
    // that was removed since is never used.
    QCoro::Task<> load(AppContext& context, QStringList printers);

private:
    QString m_paper;
    std::optional<QString> m_printer;
};

// The first of `printers` whose name equals `deviceName` (trimmed), or else whose lower-cased
// name contains it lower-cased; none for an empty name or no match.
std::optional<QString> findPrinter(const QStringList& printers, const QString& deviceName);

} // namespace velto::receipts
