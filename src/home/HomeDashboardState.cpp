/*
 * Loads the home page's figures and news, holds them, and emits changed after each step so that
 * the page can redraw. start() opens the change feed and runs the first load: news, figures, then
 * hidden counts. Later changes restart a short timer, and its timeout reads the figures again
 * without the loading state. Two flags, m_statisticsLoading and m_updating, hold back an update
 * during another read, and m_updateAgain remembers that one was asked for. The coroutines can
 * outlive this object while suspended, so each checks its guard after an await before touching a
 * member.
 */
#include "home/HomeDashboardState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

#include <algorithm>

namespace velto::home {

// The limits belong to the upper step: a width of 339 gives 110, 340 gives 120 and 380 gives 130.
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
    // A figure of 37 fills 0.37 of the bar; 250 is held at 1 and a negative figure at 0.
    return std::clamp(figure / 100.0, 0.0, 1.0);
}

qreal paymentsBarFraction(double paymentsToday, bool amountsShown)
{
    // Hidden amounts give an empty bar, since its length would otherwise hint at the sum.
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
{
    // Each change restarts the single-shot timer, so a burst makes one read, counted from its last
    // change: changes at 0 and 100 ms lead to a read at 400 ms.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeDelayMs);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] { updateStatistics(); });
}

HomeDashboardState::~HomeDashboardState()
{
    // The channels are children of this state and go with it; they stop delivering first.
    for (const QPointer<RealtimeChannel>& channel : std::as_const(m_channels))
        if (channel)
            channel->unsubscribe();
}

HomeDashboardState::StatisticsView HomeDashboardState::statisticsView() const
{
    // Loading is tested first, so a retry hides the earlier failure. The failed flag is needed
    // beside the empty test because loadHiddenCounts() can add its counts after a failed load,
    // leaving the map filled but without the day's figures.
    if (m_statisticsLoading)
        return StatisticsView::Loading;
    if (m_statisticsFailed || m_figures.isEmpty())
        return StatisticsView::Failed;
    return StatisticsView::Figures;
}

void HomeDashboardState::start()
{
    subscribeChanges();
    loadHomeData();
    const Result<std::optional<bool>> stored = m_context.prefs.getBool(prefkey::showPaymentsAmount);
    // Amounts are hidden only by a stored false; a missing or unreadable choice shows them.
    m_amountsShown = !stored.ok() || !stored->has_value() || **stored;
    emit changed();
}

QCoro::Task<> HomeDashboardState::loadHomeData()
{
    const ResumeGuard guard(this);
    // A failure to load the news is logged inside loadNews() and does not stop the figures from
    // loading.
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
    // On failure the earlier rows stay. At the first load there are none, so the page then shows
    // its no-news text.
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
        // Replaces the whole map, hidden counts included, which is why both callers run
        // loadHiddenCounts() afterwards.
        m_figures = std::move(loaded).value();
        m_statisticsFailed = false;
    } else {
        m_statisticsFailed = true;
        diag::log(QStringLiteral("❌ تعذر تحميل أرقام الصفحة الرئيسية: ") + loaded.error().toString());
    }
    m_statisticsLoading = false;
    emit changed();
    // A change seen while this load ran may have come after its reads.
    if (m_updateAgain)
        m_changeTimer.start();
}

void HomeDashboardState::subscribeChanges()
{
    // A second call must not subscribe twice. Without a stored user there is nothing to filter by,
    // so no feed is opened and the figures change only through explicit loads.
    if (!m_channels.isEmpty())
        return;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        return;
    // For a user id of 42 the filter reads "user_id=eq.42", which limits the feed to that user's
    // rows.
    const QString filter = QStringLiteral("user_id=eq.") + *userId;
    const QString schema = QStringLiteral("public");
    const auto changed = [this](const ChangePayload&) { m_changeTimer.start(); };
    for (const QString& table :
         {QStringLiteral("installments"), QStringLiteral("payments"), QStringLiteral("customers")})
        m_channels.append(&m_context.backend.channel(QStringLiteral("home:") + table, this)
                               .onPostgresChanges(ChangeEvent::All, schema, table, filter, changed)
                               .subscribe());
}

QCoro::Task<> HomeDashboardState::updateStatistics()
{
    // The running read may already have passed the changed rows, so the request is noted, not
    // dropped: the loop below or the end of refreshHomeStatistics() picks it up.
    if (m_statisticsLoading || m_updating) {
        m_updateAgain = true;
        co_return;
    }
    const ResumeGuard guard(this);
    m_updating = true;
    do {
        // Cleared before the read, so that a request arriving during the await sets it again and
        // causes another round.
        m_updateAgain = false;
        Result<HomeStatistics> loaded =
            co_await loadHomeStatistics(m_context.backend, m_context.prefs, m_context.clock);
        if (guard.gone())
            co_return;
        // The view is left as it was: figures on screen stay, and a failed face stays failed.
        if (!loaded.ok()) {
            diag::log(
                QStringLiteral("⚠️ تعذر تحديث أرقام الصفحة الرئيسية: ") +
                loaded.error().toString());
            m_updating = false;
            co_return;
        }
        // The hidden counts are not read here: keep them beside the new figures.
        HomeStatistics figures = std::move(loaded).value();
        for (const QString& key : {figure::linkedCustomers, figure::delegateCount})
            if (m_figures.contains(key) && !figures.contains(key))
                figures.insert(key, m_figures.value(key));
        m_figures = std::move(figures);
        // A successful quiet update also ends an earlier failure, so the figures return without a
        // tap on retry.
        m_statisticsFailed = false;
        emit changed();
    } while (m_updateAgain);
    m_updating = false;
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
    // Both counts are stored together, only after both reads succeeded; if either fails, the map
    // is left untouched.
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
    // Emitted before the write, so the page follows the tap whether or not the choice can be
    // stored.
    emit changed();
    // A failed write only loses the choice at the next start.
    const Status stored = m_context.prefs.setBool(prefkey::showPaymentsAmount, m_amountsShown);
    if (!stored)
        diag::log(QStringLiteral("⚠️ تعذر حفظ إظهار المبالغ: ") +
                  stored.error().toString());
}

} // namespace velto::home
