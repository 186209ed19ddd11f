#pragma once

#include "ui/Page.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;

namespace velto {
struct AppContext;
}

namespace velto::home {

class DebtBooksPromoCard;
class HomeDashboardState;
class NewsPlaceholder;
class ReceivedTodayCard;
class ReportsCard;
class StatisticsTile;

// The merchant's home page: the day's figures (the amount received today, four tiles), the doors
// to the debt books and to the reports, and the news line. Each figure with a list behind it opens
// that list; the figures load once, when the page is made.
class HomeDashboard : public ui::Page
{
    Q_OBJECT
public:
    explicit HomeDashboard(AppContext& context, QWidget* parent = nullptr);

    HomeDashboardState* state() const { return m_state; }
    QAbstractButton* settingsButton() const { return m_settings; }
    ReceivedTodayCard* receivedCard() const { return m_received; }
    // The tile with `title`, or null.
    StatisticsTile* tile(const QString& title) const;
    ReportsCard* reportsCard() const { return m_reports; }
    DebtBooksPromoCard* debtBooksCard() const { return m_debtBooks; }
    QWidget* statisticsPlaceholder() const { return m_loadingView; }
    QWidget* failedView() const { return m_failedView; }
    QWidget* figuresView() const { return m_figuresView; }
    QPushButton* retryButton() const { return m_retry; }
    QWidget* newsPlaceholder() const;
    QLabel* noNewsLabel() const { return m_noNews; }

Q_SIGNALS:
    // The settings button: the frame opens the merchant's account menu.
    void accountRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildFigures();
    QWidget* buildFailed();
    void render();
    void openDebtBooks();

    AppContext& m_context;
    HomeDashboardState* m_state;
    QAbstractButton* m_settings = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_failedView = nullptr;
    QWidget* m_figuresView = nullptr;
    QPushButton* m_retry = nullptr;
    ReceivedTodayCard* m_received = nullptr;
    QList<StatisticsTile*> m_tiles;
    DebtBooksPromoCard* m_debtBooks = nullptr;
    ReportsCard* m_reports = nullptr;
    NewsPlaceholder* m_newsLoading = nullptr;
    QLabel* m_noNews = nullptr;
};

} // namespace velto::home
