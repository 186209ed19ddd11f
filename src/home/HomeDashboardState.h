#pragma once

#include "core/RowMap.h"
#include "home/HomeStatistics.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace velto {
struct AppContext;
class RealtimeChannel;
} // namespace velto

namespace velto::home {

// The height of a statistics tile in a grid `gridWidth` pixels wide.
int statisticsTileHeight(qreal gridWidth);
// The filled part (0 to 1) of a figure's bar: the figure out of 100, kept between 0 and 1.
qreal figureBarFraction(double figure);
// The received-today bar: the amount out of 100 while amounts are shown, empty while hidden.
qreal paymentsBarFraction(double paymentsToday, bool amountsShown);
// The received-today amount: "#,##0" and " د.ع" while shown, "---" while hidden.
QString receivedAmountText(double paymentsToday, bool amountsShown);
// A figure of a tile or a badge: "#,##0".
QString figureText(double figure);

// The home page's data: the day's figures, whether they and the news are loading, the news
// rows, and whether the received amount is shown.
class HomeDashboardState : public QObject
{
    Q_OBJECT
public:
    static QString loadFailedText() { return QStringLiteral("تعذر تحميل البيانات"); }
    static QString retryText() { return QStringLiteral("إعادة المحاولة"); }
    static QString noNewsText() { return QStringLiteral("لا توجد أخبار جديدة"); }

    // What the statistics area shows.
    enum class StatisticsView
    {
        Loading,
        Failed,
        Figures
    };

    explicit HomeDashboardState(AppContext& context, QObject* parent = nullptr);
    ~HomeDashboardState() override;

    // How long after a change of the merchant's data the figures are read again; the changes of
    // one payment (its row, its contract) make one read.
    static constexpr int ChangeDelayMs = 300;

    const HomeStatistics& figures() const { return m_figures; }
    double figure(const QString& key) const { return figureValue(m_figures, key); }
    bool statisticsLoading() const { return m_statisticsLoading; }
    // The last statistics load failed (and none succeeded since).
    bool statisticsFailed() const { return m_statisticsFailed; }
    StatisticsView statisticsView() const;
    const RowList& newsRows() const { return m_newsRows; }
    bool newsLoading() const { return m_newsLoading; }
    bool amountsShown() const { return m_amountsShown; }

    // The page's start: the start-up load (not awaited), the stored choice of showing amounts and
    // the store's change feed of the merchant's contracts, payments and customers, so that what
    // the merchant just did (a payment taken in a daily list, a contract added elsewhere) shows
    // in the figures at once.
    void start();
    // The start-up load: the news, the figures, then the two hidden counts.
    QCoro::Task<> loadHomeData();
    QCoro::Task<> loadNews();
    // Loads the figures under the loading flag; a failure keeps the previous figures.
    QCoro::Task<> refreshHomeStatistics();
    // Reads the figures again while the shown ones stay (no loading state); a failure keeps them.
    // A call while a load runs reads once more after it.
    QCoro::Task<> updateStatistics();
    // After a failure: the figures and the hidden counts again. Nothing while a load runs.
    QCoro::Task<> retryStatistics();
    // Shows or hides the received amount and stores the choice.
    void togglePaymentsAmount();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadHiddenCounts();
    void subscribeChanges();

    AppContext& m_context;
    QList<QPointer<RealtimeChannel>> m_channels;
    QTimer m_changeTimer;
    bool m_updating = false;
    bool m_updateAgain = false;
    HomeStatistics m_figures;
    bool m_statisticsLoading = true;
    bool m_statisticsFailed = false;
    RowList m_newsRows;
    bool m_newsLoading = true;
    bool m_amountsShown = true;
};

} // namespace velto::home
