#include "receipts/PrintPrefs.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

namespace velto::receipts {

namespace {

const QString startingPaper = QStringLiteral("roll_80");

} // namespace

PrintPrefs::PrintPrefs(QObject* parent) : QObject(parent), m_paper(startingPaper) {}

PrintPrefs& PrintPrefs::heldBy(QObject& state)
{
    if (auto* kept = state.findChild<PrintPrefs*>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new PrintPrefs(&state);
}

std::optional<QString> findPrinter(const QStringList& printers, const QString& deviceName)
{
    const QString wanted = deviceName.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const QString& name : printers) {
        if (name == wanted)
            return name;
    }
    const QString lowered = wanted.toLower();
    for (const QString& name : printers) {
        if (name.toLower().contains(lowered))
            return name;
    }
    return std::nullopt;
}

QCoro::Task<> PrintPrefs::load(AppContext& context, QStringList printers)
{
    const ResumeGuard guard(this);
    m_printer.reset();
    m_paper = startingPaper;
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return;
    const QString columns = QStringLiteral("platform, method, paper, device_name");
    QueryBuilder request = context.backend.from(QStringLiteral("user_print_prefs"));
    request.select(columns)
        .eq(QStringLiteral("user_id"), *userId)
        .eq(QStringLiteral("platform"), QStringLiteral("windows"));
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (guard.gone())
        co_return;
    if (!row.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء تحميل تفضيلات الطباعة: ") + row.error().toString());
        co_return;
    }
    if (!row->has_value())
        co_return;
    const QVariant paper = (*row)->value(QStringLiteral("paper"));
    m_paper = paper.isNull() ? QStringLiteral("roll_58") : paper.toString();
    m_printer = findPrinter(printers, (*row)->text(QStringLiteral("device_name")));
}

} // namespace velto::receipts
