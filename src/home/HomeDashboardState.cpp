#include "home/HomeDashboardState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

#include <algorithm>

namespace velto::home {

int statisticsTileHeight(qreal gridWidth)
{
    if (gridWidth < 340)
        return 110;
    if (gridWidth < 380)
        return 120;
    return 130;
}

qreal figureBarFraction(double figure)
{
    return std::clamp(figure / 100.0, 0.0, 1.0);
}

qreal paymentsBarFraction(double paymentsToday, bool amountsShown)
{
    return amountsShown ? figureBarFraction(paymentsToday) : 0.0;
}

QString receivedAmountText(double paymentsToday, bool amountsShown)
{
    if (!amountsShown)
        return QStringLiteral("---");
    return formatNumber(paymentsToday, QStringLiteral("#,##0")) + QStringLiteral(" د.ع");
}

QString figureText(double figure)
{
    return formatNumber(figure, QStringLiteral("#,##0"));
}

HomeDashboardState::HomeDashboardState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

HomeDashboardState::StatisticsView HomeDashboardState::statisticsView() const
{
    if (m_statisticsLoading)
        return StatisticsView::Loading;
    if (m_statisticsFailed || m_figures.isEmpty())
        return StatisticsView::Failed;
    return StatisticsView::Figures;
}

void HomeDashboardState::start()
{
    loadHomeData();
    const Result<std::optional<bool>> stored = m_context.prefs.getBool(prefkey::showPaymentsAmount);
    m_amountsShown = !stored.ok() || !stored->has_value() || **stored;
    emit changed();
}

QCoro::Task<> HomeDashboardState::loadHomeData()
{
    const ResumeGuard guard(this);
    co_await loadNews();
    if (guard.gone())
        co_return;
    co_await refreshHomeStatistics();
    if (guard.gone())
        co_return;
    co_await loadHiddenCounts();
}

QCoro::Task<> HomeDashboardState::loadNews()
{
    const ResumeGuard guard(this);
    m_newsLoading = true;
    emit changed();
    Result<RowList> rows = co_await loadNewsRows(m_context.backend);
    if (guard.gone())
        co_return;
    if (rows.ok())
        m_newsRows = std::move(rows).value();
    else
        diag::log(QStringLiteral("⚠️ تعذر تحميل الأخبار: ") + rows.error().toString());
    m_newsLoading = false;
    emit changed();
}

QCoro::Task<> HomeDashboardState::refreshHomeStatistics()
{
    const ResumeGuard guard(this);
    m_statisticsLoading = true;
    emit changed();
    Result<HomeStatistics> loaded =
        co_await loadHomeStatistics(m_context.backend, m_context.prefs, m_context.clock);
    if (guard.gone())
        co_return;
    if (loaded.ok()) {
        m_figures = std::move(loaded).value();
        m_statisticsFailed = false;
    } else {
        m_statisticsFailed = true;
        diag::log(QStringLiteral("❌ تعذر تحميل أرقام الصفحة الرئيسية: ") + loaded.error().toString());
    }
    m_statisticsLoading = false;
    emit changed();
}

QCoro::Task<> HomeDashboardState::loadHiddenCounts()
{
    const ResumeGuard guard(this);
    const Result<qint64> links = co_await countActiveCustomerLinks(m_context.backend, m_context.prefs);
    if (guard.gone())
        co_return;
    if (!links.ok()) {
        diag::log(QStringLiteral("⚠️ تعذر عد روابط العملاء: ") +
                  links.error().toString());
        co_return;
    }
    const Result<qint64> delegates = co_await countDelegates(m_context.backend, m_context.prefs);
    if (guard.gone())
        co_return;
    if (!delegates.ok()) {
        diag::log(QStringLiteral("⚠️ تعذر عد المندوبين: ") + delegates.error().toString());
        co_return;
    }
    m_figures.insert(figure::linkedCustomers, *links);
    m_figures.insert(figure::delegateCount, *delegates);
    emit changed();
}

QCoro::Task<> HomeDashboardState::retryStatistics()
{
    if (m_statisticsLoading)
        co_return;
    const ResumeGuard guard(this);
    co_await refreshHomeStatistics();
    if (guard.gone())
        co_return;
    co_await loadHiddenCounts();
}

void HomeDashboardState::togglePaymentsAmount()
{
    m_amountsShown = !m_amountsShown;
    emit changed();
    // A failed write only loses the choice at the next start.
    const Status stored = m_context.prefs.setBool(prefkey::showPaymentsAmount, m_amountsShown);
    if (!stored)
        diag::log(QStringLiteral("⚠️ تعذر حفظ إظهار المبالغ: ") +
                  stored.error().toString());
}

} // namespace velto::home
