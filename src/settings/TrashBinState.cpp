/*
 * Turns archived rows into display text and loads one bin from the backend. The free functions
 * format single values and fall back to a fixed placeholder or zero, so a damaged row still shows.
 * The loader picks the table by bin, reads it newest deletion first and keeps the rows only when
 * the whole read succeeded.
 */
#include "settings/TrashBinState.h"

#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"

namespace velto::settings {

namespace {

const QString kNone = QStringLiteral("---");

} // namespace

QString trashDateText(const QVariant& value, const QTimeZone& zone)
{
    if (value.isNull() || !value.isValid())
        return kNone;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    QDateTime moment;
    if (value.typeId() == QMetaType::QDateTime) {
        moment = value.toDateTime();
    } else {
        const QString text = value.toString().trimmed();
        // Text is tried as a full moment first, then as a plain date. Only when both fail does the
        // row show the dashes.
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid()) {
            const QDate day = QDate::fromString(text, Qt::ISODate);
            return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : kNone;
        }
    }
    if (!moment.isValid())
        return kNone;
    // A moment without a zone reads as local time and keeps its own date; others are converted
    // first. With `zone` at UTC+3, "2024-03-04T22:30:00Z" is 01:30 the next day and gives
    // "2024-03-05".
    const QDate day = moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toTimeZone(zone).date();
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString trashAmountText(const QVariant& value)
{
    double amount = 0;
    if (value.isValid() && !value.isNull()) {
        bool ok = false;
        // A text such as "12x" leaves `ok` false and ends as 0, the same as a missing value.
        const double read = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                 : value.toDouble(&ok);
        amount = ok ? read : 0;
    }
    return formatNumber(amount, QStringLiteral("#,##0.00"));
}

QString trashText(const RowMap& row, const QString& column)
{
    const QVariant value = row.value(column);
    return value.isNull() || !value.isValid() ? kNone : value.toString();
}

TrashBinState::TrashBinState(AppContext& context, TrashBin bin, QObject* parent)
    : QObject(parent), m_context(context), m_bin(bin)
{}

QString TrashBinState::title() const
{
    return m_bin == TrashBin::Payments ? QStringLiteral("سلة مهملات المبالغ المسددة")
                                       : QStringLiteral("سلة مهملات الأقساط");
}

QCoro::Task<bool> TrashBinState::load()
{
    const ResumeGuard guard(this);
    const QString userId = storedUserId(m_context.prefs).value_or(QString()).trimmed();
    if (m_bin == TrashBin::Payments && userId.isEmpty()) {
        Q_EMIT notice(Notice::plain(QStringLiteral("User ID غير متوفر")));
        co_return false;
    }
    const QString table = m_bin == TrashBin::Payments ? QStringLiteral("payments_delete")
                                                      : QStringLiteral("installments_delete");
    // Page after page: a hosted store answers at most a thousand rows to one request, and a bin
    // that silently lost its older rows would look complete.
    QList<Filter> filters;
    filters.append(Filter{QStringLiteral("user_id"), FilterOp::Eq, userId});
    Result<RowList> rows = co_await loadAllPages(m_context.backend, table, QStringLiteral("*"), filters,
                                                 QStringLiteral("date_delete"), SortOrder::Desc);
    // This object can be deleted while the read is pending, so its members may be touched only
    // after this check.
    if (guard.gone())
        co_return false;
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة سلة المهملات: ") + rows.error().toString());
        co_return false;
    }
    // Replaced only on success: a failed reload leaves the earlier rows in place.
    m_rows = std::move(*rows);
    co_return true;
}

} // namespace velto::settings
