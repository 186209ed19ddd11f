#include "receipts/ReceiptPrinterLookup.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

namespace velto::receipts {

namespace {

const QString startingPaper = QStringLiteral("roll_80");

} // namespace

ReceiptPrinterLookup::ReceiptPrinterLookup(QObject* parent) : QObject(parent), m_paper(startingPaper) {}

ReceiptPrinterLookup& ReceiptPrinterLookup::heldBy(QObject& state)
{
    if (auto* kept = state.findChild<ReceiptPrinterLookup*>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new ReceiptPrinterLookup(&state);
}

void ReceiptPrinterLookup::setFound(QString paper, std::optional<SystemPrinter> printer)
{
    m_paper = std::move(paper);
    m_printer = std::move(printer);
    emit changed();
}

std::optional<SystemPrinter> findSystemPrinter(const QList<SystemPrinter>& printers,
                                               const QString& deviceName)
{
    const QString wanted = deviceName.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // The picker saves a system name as it stands, so that printer wins over another whose name
    // merely contains it ("XP-58" before "XP-58 (copy 1)").
    for (const SystemPrinter& printer : printers) {
        if (printer.name == wanted)
            return printer;
    }
    const QString lowered = wanted.toLower();
    for (const SystemPrinter& printer : printers) {
        if (printer.name.toLower().contains(lowered))
            return printer;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> loadPrintPrefs(AppContext& context, ReceiptPrinterLookup& lookup)
{
    // The paper and printer kept so far stay until the stored row says otherwise: a load that
    // cannot read the row, finds none or does not find its printer leaves the choice as it was,
    // and a receipt that reads them while the load runs prints where the merchant chose.
    const ResumeGuard guard(&lookup);
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return std::nullopt;
    const QString columns = QStringLiteral("platform, method, paper, device_name");
    QueryBuilder request = context.backend.from(QStringLiteral("user_print_prefs"));
    request.select(columns)
        .eq(QStringLiteral("user_id"), *userId)
        .eq(QStringLiteral("platform"), QStringLiteral("windows"));
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (guard.gone())
        co_return std::nullopt;
    const QString failed = QStringLiteral("❌ فشل تحميل تفضيلات الطباعة: ");
    if (!row.ok())
        co_return failed + errorDescription(row.error());
    if (!row->has_value())
        co_return QStringLiteral(
            "⚠️ لا توجد تفضيلات طباعة محفوظة للمستخدم.");
    const QVariant paperValue = (*row)->value(QStringLiteral("paper"));
    const QString paper = paperValue.isNull() ? QStringLiteral("roll_58") : paperValue.toString();
    lookup.setFound(paper, lookup.receiptPrinter());
    const QString deviceName = (*row)->text(QStringLiteral("device_name")).trimmed();
    if (deviceName.isEmpty())
        co_return QStringLiteral("⚠️ device_name غير مُحدد في user_print_prefs.");
    if (!context.printService)
        co_return failed + QStringLiteral("لا توجد خدمة طباعة على هذا الجهاز");
    PrintService* service = context.printService;
    const Result<QList<SystemPrinter>> printers = co_await service->systemPrinters();
    if (guard.gone())
        co_return std::nullopt;
    if (!printers.ok())
        co_return failed + errorDescription(printers.error());
    const std::optional<SystemPrinter> found = findSystemPrinter(*printers, deviceName);
    if (!found) {
        const QString quote(QLatin1Char('"'));
        co_return QStringLiteral("⚠️ تعذر إيجاد الطابعة ") + quote + deviceName + quote +
            QStringLiteral(" على ويندوز.");
    }
    lookup.setFound(paper, found);
    co_return QStringLiteral("✅ جاهز للطباعة على: ") + found->name;
}

} // namespace velto::receipts
