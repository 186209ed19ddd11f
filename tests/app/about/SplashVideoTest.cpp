#include "app/about/SplashVideo.h"

#include "FakeSplashPlayer.h"
#include "app/about/MediaSplashPlayer.h"
#include "support/DiagCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::app;

// The header video. The player is a fake that answers as each case says, so nothing here needs a
// video backend, except the last two cases, which run the shipped video and a broken file
// through Qt Multimedia.
class SplashVideoTest : public QObject
{
    Q_OBJECT
private slots:
    void theVideoPlaysOnceAndEnds_data()
    {
        // What the player reports, in order ("frame" a decoded picture), and what the header then
        // shows: the video (ready) or the progress indicator, and whether a frame stays on it.
        struct Row
        {
            const char* name;
            QStringList events;
            bool ready;
            bool frameStays;
            bool byWatchdog;
        };
        const Row rows[] = {
            {"to the end", {"loaded", "frame", "frame", "ended"}, true, true, false},
            {"an error while loading", {"failed"}, false, false, false},
            {"an error while playing", {"loaded", "frame", "failed"}, true, true, false},
            {"a file that never loads", {}, false, false, true},
            {"a player that never ends", {"loaded", "frame"}, true, true, true},
        };
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("frameStays");
        QTest::addColumn<bool>("byWatchdog");
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.events << r.ready << r.frameStays << r.byWatchdog;
    }

    void theVideoPlaysOnceAndEnds()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, ready);
        QFETCH(bool, frameStays);
        QFETCH(bool, byWatchdog);
        test::DiagCapture diag;
        auto* fake = new test::FakeSplashPlayer;
        QPointer<test::FakeSplashPlayer> player(fake);
        SplashVideo video(fake, 200);
        video.start(QUrl("qrc:/clip.mp4"));
        QCOMPARE(fake->calls, QStringList{"load qrc:/clip.mp4"});
        QVERIFY(!video.isReady());
        for (const QString& e : events) {
            if (e == QLatin1String("loaded"))
                emit fake->loaded();
            else if (e == QLatin1String("frame"))
                fake->showFrame(Qt::darkCyan);
            else if (e == QLatin1String("ended"))
                emit fake->ended();
            else
                emit fake->failed(QStringLiteral("decoder missing"));
        }
        QCOMPARE(video.hasEnded(), !byWatchdog);
        QTRY_VERIFY_WITH_TIMEOUT(video.hasEnded(), 2000);
        QCOMPARE(video.isReady(), ready);
        QCOMPARE(!video.frame().isNull(), frameStays);
        // Played at most once, stopped once, and the player is released.
        QCOMPARE(fake->calls.count("play"), ready ? 1 : 0);
        QCOMPARE(fake->calls.count("stop"), 1);
        QVERIFY(!video.player());
        QTRY_VERIFY(!player);
        if (byWatchdog)
            QVERIFY(diag.text().contains(QStringLiteral("لم ينته في وقته")));
        if (events.contains("failed"))
            QVERIFY(diag.text().contains(QStringLiteral("decoder missing")));
    }

    // Once ended, late reports change nothing and the watchdog stays quiet.
    void nothingChangesAfterTheEnd()
    {
        auto* fake = new test::FakeSplashPlayer;
        SplashVideo video(fake, 100);
        QSignalSpy changes(&video, &SplashVideo::changed);
        video.start();
        emit fake->loaded();
        fake->showFrame(Qt::darkCyan);
        emit fake->ended();
        const int seen = changes.count();
        const QImage last = video.frame();
        // The player is released later; what it still says until then is ignored.
        emit fake->loaded();
        fake->showFrame(Qt::red);
        emit fake->failed(QStringLiteral("late"));
        QCOMPARE(fake->calls, (QStringList{"load qrc:/Icon/splash.mp4", "play", "stop"}));
        QTest::qWait(250);
        QCOMPARE(changes.count(), seen);
        QCOMPARE(video.frame(), last);
        video.start(); // no second run, and no player to run it
        QVERIFY(video.hasEnded() && !video.player());
    }

    // The video compiled into the program loads, shows pictures and reaches its end with the
    // stock GStreamer plugins, well within the watchdog.
    void theShippedVideoPlaysToItsEnd()
    {
        auto* media = new MediaSplashPlayer;
        QSignalSpy ended(media, &SplashPlayer::ended);
        QSignalSpy failed(media, &SplashPlayer::failed);
        SplashVideo video(media, 15000);
        video.start();
        QTRY_VERIFY_WITH_TIMEOUT(video.isReady() || video.hasEnded(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(video.hasEnded(), 14000);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QCOMPARE(ended.count(), 1);
        QVERIFY(video.isReady());
        QVERIFY(!video.frame().isNull());
        QVERIFY(video.frame().width() > video.frame().height());
    }

    // A file that is no video ends the playback, by its error or at the latest by the watchdog.
    void aBrokenFileEndsWithoutFreezing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.mp4"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\x00\x00\x18"
                              "ftypmp42"
                              "not a video at all",
                              30)
                       .repeated(40));
        file.close();
        SplashVideo video(new MediaSplashPlayer, 1500);
        video.start(QUrl::fromLocalFile(path));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(video.hasEnded(), 5000);
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!video.isReady());
        QVERIFY(!video.player());
    }
};

QTEST_MAIN(SplashVideoTest)
#include "SplashVideoTest.moc"
