/*
 * Keeps the values the handheld receipt screen draws from and emits one signal, changed(),
 * whenever a setter, loader or chooser has updated them. The loaders fill the fields from the
 * preferences and the store header, with defaults standing until they run. The header load is a
 * coroutine, so it checks that the object still exists before it touches a member.
 */
#include "receipts/MobileReceiptPrintState.h"

#include "common/AppContext.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

namespace velto::receipts {

MobileReceiptPrintState::MobileReceiptPrintState(AppContext& context, PaymentReceiptData data,
                                                 QObject* parent)
    : QObject(parent), m_context(context), m_data(std::move(data))
{}

void MobileReceiptPrintState::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void MobileReceiptPrintState::setStatus(const QString& status)
{
    m_status = status;
    emit changed();
}

void MobileReceiptPrintState::loadReceiptWidth()
{
    m_width = int(m_context.prefs.integer(prefkey::printWidth, narrowWidth));
    emit changed();
}

void MobileReceiptPrintState::loadBuiltInPrinter()
{
    m_builtInPrinter = m_context.prefs.flag(prefkey::useInnerPrinter, false);
    emit changed();
}

QCoro::Task<bool> MobileReceiptPrintState::loadHeader()
{
    // Made before the await, because the object can be deleted while the header loads; after that
    // no member may be read or written.
    const ResumeGuard guard(this);
    const Result<std::optional<StoreHeader>> loaded =
        co_await loadStoreHeader(m_context, StoreHeaderCopy::Handheld);
    if (guard.gone())
        co_return false;
    if (!loaded.ok())
        co_return false;
    // A load that finds no header still counts as a success and leaves m_header as it was.
    if (loaded->has_value()) {
        m_header = **loaded;
        emit changed();
    }
    co_return true;
}

Status MobileReceiptPrintState::chooseBuiltInPrinter(bool on)
{
    const Status saved = m_context.prefs.setBool(prefkey::useInnerPrinter, on);
    if (!saved) {
        diag::log(QStringLiteral("❌ تعذر حفظ خيار الطابعة الداخلية: ") + saved.error().message);
        // The field still holds the old value; the signal lets a control that has already moved
        // read it again.
        emit changed();
        return saved;
    }
    m_builtInPrinter = on;
    emit changed();
    return saved;
}

Status MobileReceiptPrintState::chooseReceiptWidth(int width)
{
    const Status saved = m_context.prefs.setInt(prefkey::printWidth, width);
    if (!saved) {
        diag::log(QStringLiteral("❌ تعذر حفظ عرض الطباعة: ") + saved.error().message);
        emit changed();
        return saved;
    }
    m_width = width;
    emit changed();
    return saved;
}

} // namespace velto::receipts
