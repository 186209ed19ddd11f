/*
 * Holds what a desktop receipt screen shows and runs its print job. start() sets the ready text,
 * then launches the header read and the printer lookup, which end independently and report by
 * signal. Printing uses the printer that the lookup holds at that moment and ends in a notice.
 * After each wait a guard is checked before members are used, since the object may be gone by
 * then.
 */
#include "receipts/DesktopReceiptPrintState.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"
#include "receipts/ReceiptPrinterLookup.h"

namespace velto::receipts {

QString DesktopReceiptPrintState::preparingText()
{
    return QStringLiteral("جاري التحضير للطباعة...");
}

QString DesktopReceiptPrintState::readyText()
{
    return QStringLiteral("جاهز — اضغط طباعة للطباعة المباشرة.");
}

QString DesktopReceiptPrintState::printedText()
{
    return QStringLiteral("✅ تم الطباعة بنجاح");
}

QString DesktopReceiptPrintState::printFailedPrefix()
{
    return QStringLiteral("❌ خطأ أثناء الطباعة: ");
}

QString DesktopReceiptPrintState::noPrinterText()
{
    return QStringLiteral("لم يتم العثور على طابعة محفوظة لهذا الجهاز");
}

DesktopReceiptPrintState::DesktopReceiptPrintState(AppContext& context, ReceiptRoll roll, QObject* parent)
    : QObject(parent), m_context(context), m_roll(roll), m_lookup(new ReceiptPrinterLookup(this)),
      m_status(preparingText())
{}

std::optional<SystemPrinter> DesktopReceiptPrintState::printer() const
{
    return m_lookup->receiptPrinter();
}

// A running lookup has no printer yet, so the settings are offered only once none is running.
bool DesktopReceiptPrintState::offersPrinterSettings() const
{
    return m_lookupsRunning == 0 && !m_lookup->receiptPrinter();
}

void DesktopReceiptPrintState::start()
{
    m_innerPrinter = m_context.prefs.flag(prefkey::useInnerPrinter, false);
    // The ready text stands until the lookup's outcome replaces it, even when the lookup ends at once.
    m_status = readyText();
    emit changed();
    loadHeader();
    lookUpPrinter();
}

QCoro::Task<> DesktopReceiptPrintState::lookUpPrinter()
{
    const ResumeGuard guard(this);
    // A counter and not a flag, because lookups can overlap: when the first of two ends it falls
    // from 2 to 1 and the screen still counts as looking up.
    ++m_lookupsRunning;
    emit changed();
    const std::optional<QString> outcome = co_await loadPrintPrefs(m_context, *m_lookup);
    if (guard.gone())
        co_return;
    --m_lookupsRunning;
    // Without an outcome the status keeps its earlier text.
    if (outcome)
        m_status = *outcome;
    emit changed();
}

QCoro::Task<> DesktopReceiptPrintState::loadHeader()
{
    const ResumeGuard guard(this);
    const Result<std::optional<StoreHeader>> header =
        co_await loadStoreHeader(m_context, StoreHeaderCopy::Desktop);
    if (guard.gone())
        co_return;
    // A failed read leaves the receipt without the store's data, as one without a header.
    if (!header.ok() || !header->has_value())
        co_return;
    // The first star opens the Result, the second the optional inside it; both were checked above.
    m_header = **header;
    emit headerChanged();
}

void DesktopReceiptPrintState::setInnerPrinter(bool on)
{
    if (on != m_innerPrinter) {
        // The member changes only after the save succeeded, so it does not run ahead of the stored
        // preference.
        const Status saved = m_context.prefs.setBool(prefkey::useInnerPrinter, on);
        if (saved.ok())
            m_innerPrinter = on;
        else
            diag::log(QStringLiteral("❌ تعذر حفظ use_inner_printer: ") + saved.error().message);
    }
    // Also after a failed save, so that the switch shows the value kept.
    emit changed();
}

void DesktopReceiptPrintState::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

QCoro::Task<> DesktopReceiptPrintState::printDesktopReceipt(PrintJob job)
{
    if (m_busy)
        co_return;
    const ResumeGuard guard(this);
    // Set before the first wait, so a second call made while the job runs returns at the check
    // above.
    setBusy(true);
    const std::optional<SystemPrinter> printer = m_lookup->receiptPrinter();
    Status outcome;
    // An empty job is treated like a missing printer, as calling an empty std::function would
    // throw.
    if (!printer || !job) {
        outcome = Error::of(QLatin1String("no_receipt_printer"), noPrinterText());
    } else {
        const QString name = printer->name;
        outcome = co_await job(name);
        if (guard.gone())
            co_return;
    }
    // Busy is cleared before the notice goes out, so its receivers find the state ready for
    // another print.
    setBusy(false);
    // The sign at the start of the text tells the two apart; the bar keeps the default look.
    if (outcome.ok())
        emit notice(Notice::plain(printedText()));
    else
        emit notice(Notice::plain(printFailedPrefix() + errorDescription(outcome.error())));
}

} // namespace velto::receipts
