#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The overview's five figures for the signed-in merchant and today: books, pages, pages due
// today, overdue pages (due before today and still owing) and the amount received today.
class DebtOverviewState : public QObject
{
    Q_OBJECT
public:
    struct Figures
    {
        int books = 0;
        int pages = 0;
        int dueToday = 0;
        int overdue = 0;
        double paidToday = 0;
    };

    explicit DebtOverviewState(AppContext& context, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& loadError() const { return m_error; }
    const std::optional<QString>& userId() const { return m_userId; }
    const Figures& figures() const { return m_figures; }
    bool showAmount() const { return m_showAmount; }
    void toggleShowAmount();

    // Five reads, each read in full page by page; the figures change together once all have
    // answered, and a failure keeps the previous ones and shows the error view.
    QCoro::Task<void> loadDebtOverview();

    // The tile grid by the width it has: above 1100 pixels four columns of tiles 1.4 wide for their
    // height, above 700 three at 1.3, else two at 1.2.
    struct Grid
    {
        int columns;
        double aspect;
    };
    static Grid overviewGrid(int width);

    // The bar of the received-today card: received ÷ 1,000,000, within 0 to 1.
    static double receivedShare(double paidToday);

Q_SIGNALS:
    void changed();

private:
    AppContext& m_context;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_userId;
    Figures m_figures;
    bool m_showAmount = true;
};

} // namespace velto::debtbooks
