// The home page on screen: its three faces (loading, failed with a retry, loaded), the received
// card's press, eye and bar, the tiles' doors (the customers tile has none), the debt-books card's
// pulse and page, the settings button, and the news line.
#include "home/HomeDashboard.h"

#include "debtbooks/DebtBooksHomeShell.h"
#include "home/DebtBooksPromoCard.h"
#include "home/HomeDashboardState.h"
#include "home/ReceivedTodayCard.h"
#include "home/ReportsCard.h"
#include "home/StatisticsTile.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velto;
using namespace velto::home;

namespace {

// A merchant's day on the fake backend: two contracts due today (one started today), one late,
// 50 dinars received, three customers and a supplier. `failing` fails its first request.
struct Home
{
    test::FakeContext fx;
    std::unique_ptr<test::TestWindow> window;
    HomeDashboard* page = nullptr;
    QHash<QString, RowList> tables;
    QString failing;
    int failures = 0;

    Home()
    {
        if (!fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("m1")))
            qFatal("the merchant was not stored");
        auto contract = [](const char* start, const char* due, double remaining) {
            return RowMap{{"id", QStringLiteral("i")},
                          {"start_date", QString::fromLatin1(start)},
                          {"due_date", QString::fromLatin1(due)},
                          {"remaining_amount", remaining}};
        };
        tables[QStringLiteral("installments")] =
            RowList{contract("2025-07-15", "2025-07-15", 500), contract("2025-03-01", "2025-07-15", 200),
                    contract("2025-03-01", "2025-07-01", 900), contract("2025-03-01", "2025-07-01", 0)};
        tables[QStringLiteral("payments")] =
            RowList{RowMap{{"amount_paid", QStringLiteral("30")}}, RowMap{{"amount_paid", 20}}};
        for (const char* type : {"حساب عميل", "حساب عميل", "حساب عميل", "حساب مورد"})
            tables[QStringLiteral("customers")].append(
                RowMap{{"id", QStringLiteral("c")}, {"type", QString::fromUtf8(type)}});
        fx.backend.intercept = [this](const Query& q) -> std::optional<Result<RowList>> {
            if (q.table == failing && failures > 0) {
                --failures;
                return Result<RowList>(Error::of(QLatin1String("08006"), QStringLiteral("connection lost")));
            }
            return Result<RowList>(tables.value(q.table));
        };
    }
    void open(int latencyMs = 0)
    {
        fx.backend.latencyMs = latencyMs;
        window = std::make_unique<test::TestWindow>(test::TestWindowOptions{.homePage = true});
        page = new HomeDashboard(fx.context);
        window->navigator->push(page);
        QTest::qWait(50);
    }
    void loaded()
    {
        QTRY_VERIFY(!page->state()->statisticsLoading() && !page->state()->newsLoading());
        QTRY_VERIFY(page->state()->figures().contains(figure::delegateCount));
        // The received bar fills from its start to its figure; a busy machine may draw it late.
        QTRY_COMPARE(page->receivedCard()->barFraction(), page->receivedCard()->barTarget());
    }
};

void press(QWidget* w, QPoint at, QPoint releaseAt)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::qWait(20);
    QTest::mouseRelease(w, Qt::LeftButton, {}, releaseAt);
}

} // namespace

class HomeDashboardTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // The placeholders while the figures and the news load; then the figures, each where it belongs.
    void loadingThenLoaded()
    {
        Home home;
        home.open(400);
        QVERIFY(home.page->statisticsPlaceholder()->isVisible());
        QVERIFY(home.page->newsPlaceholder()->isVisible());
        QVERIFY(!home.page->figuresView()->isVisible());
        QVERIFY(!home.page->noNewsLabel()->isVisible());
        test::shoot(home.page, QStringLiteral("home-loading"));
        home.loaded();
        QVERIFY(!home.page->statisticsPlaceholder()->isVisible());
        QVERIFY(home.page->figuresView()->isVisible());
        QVERIFY(!home.page->failedView()->isVisible());
        QCOMPARE(home.page->tile(QStringLiteral("مستحقين اليوم"))->figureText(), QStringLiteral("2"));
        QCOMPARE(home.page->tile(QStringLiteral("متأخرين"))->figureText(), QStringLiteral("1"));
        QCOMPARE(home.page->tile(QStringLiteral("فواتير اليوم"))->figureText(), QStringLiteral("1"));
        QCOMPARE(home.page->tile(QStringLiteral("عدد العملاء"))->figureText(), QStringLiteral("3"));
        QCOMPARE(home.page->reportsCard()->badgeText(), QStringLiteral("3"));
        QCOMPARE(home.page->receivedCard()->amountText(), QStringLiteral("50 د.ع"));
        QCOMPARE(home.page->receivedCard()->barTarget(), 0.5);
        QCOMPARE(home.page->receivedCard()->barFraction(), 0.5);
        QCOMPARE(home.page->tile(QStringLiteral("متأخرين"))->barFraction(), 0.01);
        // Digits alone stand at the start of the line, under the titles.
        const auto* figure =
            home.page->tile(QStringLiteral("متأخرين"))->findChild<QLabel*>(QStringLiteral("tileFigure"));
        QVERIFY(figure->alignment() & Qt::AlignRight);
        // No news rows: the page says so under the cards.
        QVERIFY(home.page->noNewsLabel()->isVisible());
        QCOMPARE(home.page->noNewsLabel()->text(), QStringLiteral("لا توجد أخبار جديدة"));
        test::shoot(home.page, QStringLiteral("home-loaded"));
    }

    // A failed request ends the loading with the error text and a retry, which loads the figures.
    void failureShowsRetryThatLoads()
    {
        Home home;
        home.failing = QStringLiteral("customers");
        home.failures = 1;
        home.open();
        QTRY_VERIFY(home.page->failedView()->isVisible());
        QTRY_VERIFY(home.page->state()->figures().contains(figure::delegateCount));
        QVERIFY(home.page->failedView()->isVisible());
        QVERIFY(!home.page->figuresView()->isVisible());
        QVERIFY(!home.page->statisticsPlaceholder()->isVisible());
        QCOMPARE(home.page->failedView()->findChild<QLabel*>(QStringLiteral("statisticsFailedText"))->text(),
                 QStringLiteral("تعذر تحميل البيانات"));
        test::shoot(home.page, QStringLiteral("home-failed"));
        home.page->retryButton()->click();
        QTRY_VERIFY(home.page->figuresView()->isVisible());
        QCOMPARE(home.page->tile(QStringLiteral("عدد العملاء"))->figureText(), QStringLiteral("3"));
    }

    // Without a merchant the figures map holds only the two hidden counts: every figure reads 0, and
    // the error is not shown.
    void noMerchantShowsZeros()
    {
        Home home;
        if (!home.fx.prefs.remove(QStringLiteral("UserID")))
            QFAIL("the merchant was not forgotten");
        home.open();
        home.loaded();
        QVERIFY(home.page->figuresView()->isVisible());
        QVERIFY(!home.page->failedView()->isVisible());
        QCOMPARE(home.page->receivedCard()->amountText(), QStringLiteral("0 د.ع"));
        QCOMPARE(home.page->tile(QStringLiteral("عدد العملاء"))->figureText(), QStringLiteral("0"));
        QCOMPARE(home.page->reportsCard()->badgeText(), QStringLiteral("0"));
        QCOMPARE(home.page->receivedCard()->barFraction(), 0.0);
    }

    // The grid's tiles take their height from the grid's width.
    void gridFollowsItsWidth()
    {
        QWidget* tiles[4];
        for (QWidget*& t : tiles)
            t = new QWidget;
        StatisticsGrid grid(tiles[0], tiles[1], tiles[2], tiles[3]);
        for (const auto& [width, height] : {std::pair{339, 110}, std::pair{340, 120}, std::pair{380, 130}}) {
            grid.resize(width, 400);
            grid.show();
            QTRY_COMPARE(grid.width(), width);
            QCOMPARE(grid.tileHeight(), height);
            QCOMPARE(tiles[3]->height(), height);
        }
    }

    // Hidden amounts: "---" and an empty bar on the received card; the tiles and the badge keep
    // their figures; the choice is stored and taken back.
    void hiddenAmounts()
    {
        Home home;
        home.tables[QStringLiteral("payments")] = RowList{RowMap{{"amount_paid", 250000}}};
        home.open();
        home.loaded();
        QCOMPARE(home.page->receivedCard()->amountText(), QStringLiteral("250,000 د.ع"));
        QCOMPARE(home.page->receivedCard()->barFraction(), 1.0);
        QSignalSpy opened(home.page->receivedCard(), &ReceivedTodayCard::activated);
        home.page->receivedCard()->eyeButton()->click();
        QCOMPARE(home.page->receivedCard()->amountText(), QStringLiteral("---"));
        QCOMPARE(home.page->receivedCard()->barTarget(), 0.0);
        QTRY_COMPARE(home.page->receivedCard()->barFraction(), 0.0);
        QCOMPARE(home.page->tile(QStringLiteral("مستحقين اليوم"))->figureText(), QStringLiteral("2"));
        QCOMPARE(home.page->reportsCard()->badgeText(), QStringLiteral("3"));
        QCOMPARE(*home.fx.prefs.getBool(QStringLiteral("showPaymentsAmount")), std::optional<bool>(false));
        QTest::qWait(ReceivedTodayCard::openDelayMs + 50);
        QCOMPARE(opened.count(), 0);
        test::shoot(home.page, QStringLiteral("home-hidden-amounts"));
    }

    // A press released on the received card opens the day's payments a moment later; one dragged
    // off the card and released there only takes the card's size back.
    void receivedCardPress()
    {
        Home home;
        home.open();
        home.loaded();
        ReceivedTodayCard* card = home.page->receivedCard();
        QSignalSpy opened(card, &ReceivedTodayCard::activated);
        const QPoint middle = card->surfaceRect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, middle);
        QVERIFY(card->isPressed());
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(middle.x(), card->height() + 80));
        QVERIFY(!card->isPressed());
        QTest::qWait(ReceivedTodayCard::openDelayMs + 50);
        QCOMPARE(opened.count(), 0);
        press(card, middle, middle);
        QCOMPARE(opened.count(), 0);
        QTRY_COMPARE(opened.count(), 1);
    }

    // The list tiles open their lists; the customers tile does nothing.
    void tilesOpenTheirListsButCustomers()
    {
        Home home;
        home.open();
        home.loaded();
        for (const QString& title :
             {QStringLiteral("مستحقين اليوم"), QStringLiteral("متأخرين"), QStringLiteral("فواتير اليوم")}) {
            StatisticsTile* tile = home.page->tile(title);
            QVERIFY2(tile->hasTapAction(), qPrintable(title));
            QSignalSpy tapped(tile, &StatisticsTile::tapped);
            press(tile, tile->rect().center(), tile->rect().center());
            QCOMPARE(tapped.count(), 1);
            ui::OverlayHost::of(home.page)->closeTop();
            ui::OverlayHost::of(home.page)->hideSnackBar();
        }
        StatisticsTile* customers = home.page->tile(QStringLiteral("عدد العملاء"));
        QVERIFY(!customers->hasTapAction());
        QSignalSpy tapped(customers, &StatisticsTile::tapped);
        const int depth = home.window->navigator->depth();
        QTest::qWait(400);
        const int modals = ui::OverlayHost::of(home.page)->modalCount();
        press(customers, customers->rect().center(), customers->rect().center());
        QTest::qWait(200);
        QCOMPARE(tapped.count(), 0);
        QCOMPARE(home.window->navigator->depth(), depth);
        QCOMPARE(ui::OverlayHost::of(home.page)->modalCount(), modals);
        QVERIFY(!ui::OverlayHost::of(home.page)->currentSnackBar());
    }

    // The debt-books card pulses while shown and pushes the debt books; the settings button asks the
    // frame for the account menu.
    void debtBooksAndSettings()
    {
        Home home;
        home.open();
        home.loaded();
        DebtBooksPromoCard* card = home.page->debtBooksCard();
        QVERIFY(card->isPulsing());
        const qreal before = card->pulse();
        QTest::qWait(300);
        QVERIFY(card->pulse() != before);
        QVERIFY(card->scale() >= 0.98 && card->scale() <= 1.02);
        QVERIFY(card->glow() >= 0.15 && card->glow() <= 0.35);

        QSignalSpy account(home.page, &HomeDashboard::accountRequested);
        home.page->settingsButton()->click();
        QCOMPARE(account.count(), 1);

        const int depth = home.window->navigator->depth();
        press(card, card->rect().center(), card->rect().center());
        QTRY_COMPARE(home.window->navigator->depth(), depth + 1);
        QVERIFY(qobject_cast<debtbooks::DebtBooksHomeShell*>(home.window->navigator->top()));
    }

    // Left alone, the page comes to rest: its pictures move for a while after it shows, then
    // nothing runs and nothing repaints until the merchant does something.
    void leftAloneThePageRests()
    {
        Home home;
        home.open();
        home.loaded();
        QTRY_VERIFY_WITH_TIMEOUT(test::nothingMoves(&home.window->top), 20000);
        test::PaintCounter counter;
        QTest::qWait(1000);
        QCOMPARE(counter.paints, 0);
        // The pointer over the debt-books card wakes its pulse.
        DebtBooksPromoCard* card = home.page->debtBooksCard();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(card, &enter);
        QVERIFY(card->isPulsing());
    }

    // With news rows the page ends with the gap under the cards: no news line.
    void newsRowsHideTheNoNewsLine()
    {
        Home home;
        home.tables[QStringLiteral("news")] = RowList{RowMap{{"id", QStringLiteral("n1")},
                                                             {"title", QStringLiteral("خبر")},
                                                             {"image_url", QStringLiteral("x")}}};
        home.open();
        home.loaded();
        QVERIFY(!home.page->noNewsLabel()->isVisible());
        QVERIFY(!home.page->newsPlaceholder()->isVisible());
        QCOMPARE(home.page->state()->newsRows().size(), 1);
    }
};

QTEST_MAIN(HomeDashboardTest)
#include "HomeDashboardTest.moc"
