#include "FakeSplashPlayer.h"
#include "app/about/AboutHeader.h"
#include "app/about/AboutScreen.h"
#include "app/about/AboutState.h"
#include "app/account/AccountScreen.h"
#include "app/signin/LoginScreen.h"
#include "app/startup/StartScreens.h"
#include "common/views/ProgressRing.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::app;

namespace {

// Whether `widget` lies inside its window's visible area, horizontally and vertically.
bool insideWindow(const QWidget* widget)
{
    const QRect window = widget->window()->rect();
    const QRect at(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return window.contains(at);
}

// The about screen over `player`, pushed in the test's window.
AboutScreen* pushAbout(test::TestWindow& w, test::FakeContext& f, test::FakeSplashPlayer* player)
{
    auto* about = new AboutScreen(f.context, player, 5000);
    w.navigator->push(about);
    return about;
}

} // namespace

class AboutViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // The support button of the login pushes the about screen; back returns to the login and the
    // closed page lets its player go.
    void theLoginsSupportButtonOpensTheAboutScreen()
    {
        test::FakeContext f;
        f.appInfo.m_version = QStringLiteral("3.1.4");
        test::TestWindow w;
        w.navigator->push(makeStartScreen(StartScreen::Login, f.context));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(w.navigator->top()));
        auto* support = w.navigator->top()->findChild<QToolButton*>(QStringLiteral("supportButton"));
        QVERIFY(support);
        QTest::mouseClick(support, Qt::LeftButton);
        auto* about = qobject_cast<AboutScreen*>(w.navigator->top());
        QVERIFY(about);
        QCOMPARE(w.navigator->depth(), 2);
        QCOMPARE(about->versionLabel()->text(), QStringLiteral(" الإصدار  3.1.4 "));
        QPointer<QObject> player = about->video()->player();
        QVERIFY(player);

        QTest::mouseClick(about->backButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LoginScreen*>(w.navigator->top()));
        QCOMPARE(w.navigator->depth(), 1);
        QTRY_VERIFY(!player);
    }

    // The account screen's entry reaches the same screen through the route the frame hands down.
    void theAccountScreensEntryOpensTheAboutScreen()
    {
        test::FakeContext f;
        f.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        test::TestWindow w({.homePage = true});
        delete makeStartScreen(StartScreen::Login, f.context); // the frame hands its routes down
        openAccountSheet(w.home, f.context);
        auto* account = w.top.findChild<AccountScreen*>();
        QVERIFY(account);
        account->entry(QStringLiteral("عن التطبيق"))->click();
        QTRY_VERIFY(qobject_cast<AboutScreen*>(w.navigator->top()));
        QCOMPARE(w.navigator->depth(), 2);
        QTRY_VERIFY(!w.top.findChild<AccountScreen*>());
    }

    // A video that cannot play leaves the progress indicator in the header while the page shows
    // and works as usual.
    void thePageWorksWhenTheVideoFails()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* fake = new test::FakeSplashPlayer;
        AboutScreen* about = pushAbout(w, f, fake);
        emit fake->failed(QStringLiteral("no decoder"));
        QVERIFY(about->video()->hasEnded());
        QVERIFY(about->header()->indicator()->isVisible());
        QCOMPARE(about->featureCards().size(), 5);
        QCOMPARE(about->contactTiles().size(), 3);
        QCOMPARE(about->socialButtons().size(), 3);

        QTest::mouseClick(about->contactTiles()[1], Qt::LeftButton);
        QCOMPARE(f.links.opened, QList<QUrl>{about->state()->contacts()[1].link});
        QTest::mouseClick(about->socialButtons()[2], Qt::LeftButton);
        QCOMPARE(f.links.opened.last(), about->state()->socialLinks()[2].link);
        f.links.accept = false;
        QTest::mouseClick(about->contactTiles()[0], Qt::LeftButton); // only the diagnostics hear of it
        QCOMPARE(w.navigator->top(), about);
    }

    // Once loaded the header shows the video's picture instead of the indicator; it stays after
    // the end.
    void theHeaderShowsTheVideoOnceLoaded()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* fake = new test::FakeSplashPlayer;
        AboutScreen* about = pushAbout(w, f, fake);
        QTRY_VERIFY(about->header()->indicator()->isVisible());
        emit fake->loaded();
        fake->showFrame(Qt::darkCyan);
        emit fake->ended();
        QVERIFY(!about->header()->indicator()->isVisible());
        const QImage header = about->header()->grab().toImage();
        const QColor middle = header.pixelColor(header.width() / 2, header.height() - 5);
        // Dark cyan under a faint dark layer.
        QVERIFY2(middle.green() > 100 && middle.green() < 140 && middle.red() < 10,
                 qPrintable(middle.name()));
    }

    // Every text of the page is within the window, right to left, at the smallest and the narrow
    // width, once the entrances are over.
    void everythingFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1600x1000") << QSize(1600, 1000);
        QTest::newRow("900 wide") << QSize(900, 1000);
    }

    void everythingFitsTheWindow()
    {
        QFETCH(QSize, size);
        test::FakeContext f;
        test::TestWindow w(size);
        auto* fake = new test::FakeSplashPlayer;
        AboutScreen* about = pushAbout(w, f, fake);
        emit fake->loaded();
        fake->showFrame(Qt::darkCyan);
        QTest::qWait(2400);
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        test::shoot(&w.top, QStringLiteral("about-top-") + tag);
        QCOMPARE(about->layoutDirection(), Qt::RightToLeft);
        QScrollBar* bar = about->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTest::qWait(50);
        test::shoot(&w.top, QStringLiteral("about-bottom-") + tag);
        for (QLabel* label : about->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisibleTo(about))
                continue;
            const QFontMetrics metrics(label->font());
            if (!label->wordWrap())
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
            QVERIFY2(label->height() >= metrics.height(), qPrintable(label->text()));
            QVERIFY2(label->width() <= about->width(), qPrintable(label->text()));
        }
        QVERIFY(insideWindow(about->findChild<QLabel*>(QStringLiteral("rightsNotice"))));
        QVERIFY(insideWindow(about->versionLabel()));
    }
};

QTEST_MAIN(AboutViewsTest)
#include "AboutViewsTest.moc"
