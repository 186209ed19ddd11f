#include "backend/local/LocalBackendClient.h"
#include "common/views/SideNavigationPanel.h"
#include "debtbooks/AddDebtBookSheet.h"
#include "debtbooks/AddDebtPageSheet.h"
#include "debtbooks/DebtBookShell.h"
#include "debtbooks/DebtBooksHomeShell.h"
#include "debtbooks/DebtBooksScreen.h"
#include "debtbooks/DebtBooksState.h"
#include "debtbooks/DebtOverviewScreen.h"
#include "debtbooks/DebtOverviewState.h"
#include "debtbooks/DebtPagesScreen.h"
#include "debtbooks/DebtPagesState.h"
#include "debtbooks/DebtShellBottomBar.h"
#include "support/Await.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::debtbooks;

namespace {

struct ShopWithBooks
{
    test::MerchantStore m;
    QString customer = test::addCustomer(m.store.client(), m.merchant.id, QStringLiteral("أحمد علي"));
    QString book = test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                           RowMap{{"user_id", m.merchant.id},
                                                  {"name", QStringLiteral("دفتر السوق")},
                                                  {"color", QStringLiteral("#10b981")},
                                                  {"note", QStringLiteral("زبائن الحي")}});
    ShopWithBooks()
    {
        for (int n = 1; n <= 4; ++n) {
            const QString page = test::insertReturningId(
                m.store.client(), QStringLiteral("debt_pages"),
                RowMap{{"user_id", m.merchant.id},
                       {"book_id", book},
                       {"client_id", customer},
                       {"page_number", n},
                       {"page_name", QStringLiteral("صفحة رقم ") + QString::number(n)},
                       {"due_date", QDate(2025, 7, 12 + n).toString(Qt::ISODate)}});
            test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                    RowMap{{"user_id", m.merchant.id},
                                           {"page_id", page},
                                           {"client_id", customer},
                                           {"item_name", QStringLiteral("سكر")},
                                           {"amount", 25000 * n}});
            test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                    RowMap{{"user_id", m.merchant.id},
                                           {"page_id", page},
                                           {"client_id", customer},
                                           {"amount_paid", n == 2 ? 50000 : 10000},
                                           {"payment_date", QStringLiteral("2025-07-15")}});
        }
    }
};

} // namespace

class DebtViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void theHomeShellOpensOnTheOverview()
    {
        ShopWithBooks f;
        test::TestWindow w;
        auto* shell = new DebtBooksHomeShell(f.m.fx.context);
        w.navigator->push(shell);
        QVERIFY(shell->usesSidePanel());
        auto* overview = qobject_cast<DebtOverviewScreen*>(shell->currentScreen());
        QVERIFY(overview);
        QTRY_VERIFY(!overview->state()->isLoading());
        QCOMPARE(overview->state()->figures().books, 1);
        QCOMPARE(overview->tileValue(3)->text(), QStringLiteral("4"));
        // The date under the title: the day's name, its number in Latin digits, the month's name.
        const QDate today = f.m.fx.clock.today();
        const auto labels = overview->findChildren<QLabel*>();
        const auto dateLabel = std::find_if(labels.cbegin(), labels.cend(), [&](const QLabel* label) {
            return label->text().contains(QLocale(QLocale::Arabic).monthName(today.month()));
        });
        QVERIFY(dateLabel != labels.cend());
        QVERIFY2((*dateLabel)->text().contains(QStringLiteral(" %1 ").arg(today.day())),
                 qPrintable((*dateLabel)->text()));
        QVERIFY((*dateLabel)->text().startsWith(QLocale(QLocale::Arabic).dayName(today.dayOfWeek())));
        test::shoot(&w.top, QStringLiteral("debt-overview"));

        shell->selectTab(0);
        auto* books = qobject_cast<DebtBooksScreen*>(shell->currentScreen());
        QVERIFY(books);
        QTRY_VERIFY(!books->state()->isLoading());
        QCOMPARE(books->state()->shownBooks().size(), 1);
        QTest::qWait(50);
        test::shoot(&w.top, QStringLiteral("debt-books"));

        // The add sheet's colours each show their name under the circle, in a readable colour
        // (inside the sheet the names were once white on white).
        books->openAddSheet();
        QTRY_VERIFY(w.top.findChild<AddDebtBookSheet*>());
        QTest::qWait(400);
        const auto swatches = w.top.findChild<AddDebtBookSheet*>()->findChildren<QToolButton*>();
        QCOMPARE(swatches.size(), 8);
        QToolButton* second = swatches.at(1);
        QCOMPARE(second->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!second->text().isEmpty());
        const QImage picture = second->grab().toImage();
        int dark = 0;
        for (int y = picture.height() * 3 / 4; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    }

    void theNarrowShellHasTheBottomBar()
    {
        ShopWithBooks f;
        test::TestWindow w(QSize(test::narrowShotWidth, 1000));
        auto* shell = new DebtBooksHomeShell(f.m.fx.context);
        w.navigator->push(shell);
        QTRY_VERIFY(shell->bottomBar());
        QVERIFY(!shell->usesSidePanel());
        w.top.resize(901, 1000);
        QTRY_VERIFY(shell->usesSidePanel());
    }

    void aBookShellOpensOnItsPages()
    {
        ShopWithBooks f;
        test::TestWindow w;
        auto* shell = new DebtBookShell(f.m.fx.context, f.book, QStringLiteral("دفتر السوق"),
                                        QStringLiteral("#10b981"), {});
        w.navigator->push(shell);
        auto* pages = qobject_cast<DebtPagesScreen*>(shell->currentScreen());
        QVERIFY(pages);
        QTRY_VERIFY(!pages->state()->isLoading());
        // Page 2 is settled (50,000 bought, 50,000 paid) and hidden after the load.
        QCOMPARE(pages->state()->shownPages().size(), 3);
        QTest::qWait(50);
        test::shoot(&w.top, QStringLiteral("debt-pages"));

        pages->openAddDebtPageSheet();
        QTRY_VERIFY(w.top.findChild<AddDebtPageSheet*>());
        auto* sheet = w.top.findChild<AddDebtPageSheet*>();
        QCOMPARE(sheet->dueDate(), QDate(2025, 8, 15));
        QTest::qWait(300);
        test::shoot(&w.top, QStringLiteral("debt-add-page"));
    }
};

QTEST_MAIN(DebtViewsTest)
#include "DebtViewsTest.moc"
