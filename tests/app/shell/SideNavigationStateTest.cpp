/*
 * Checks how the side navigation header is put together from cached preferences and the user's
 * backend row, and how hovering is tracked. Tests with a user fill a Panel first, build a
 * SideNavigationState on its context and then run loadProfileHeader(), which reads both sources.
 * The preferences are output as well as input: the tests read them back to see what the load
 * wrote, kept or removed. A cached time of 42 serves as a marker, so any other value afterwards
 * means the load wrote to the cache.
 */
#include "common/SideNavigationState.h"

#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;

namespace {

// One byte 0x89 and the nine characters of "PNG-bytes" make 1 + 9 = 10, so the length leaves out
// the closing null. The hex escape ends at P, which is no hex digit.
const QByteArray png = QByteArray("\x89PNG-bytes", 10);

struct Panel : test::FakeContext
{
    Panel()
    {
        (void)prefs.setText("UserID", "m-1");
        appInfo.m_version = "1.0.5";
    }
    void profile(const QVariant& name, const QVariant& picture)
    {
        backend.tables["users_full_profile"] = {
            RowMap{{"id", "m-1"}, {"display_name", name}, {"profile_image_base64", picture}}};
    }
    void cache(const QString& name, const QString& picture, qint64 at)
    {
        (void)prefs.setText("profile_display_name_m-1", name);
        // A null picture leaves the key absent, which differs from storing an empty text under it.
        if (!picture.isNull())
            (void)prefs.setText("profile_image_base64_m-1", picture);
        (void)prefs.setInt("profile_cache_updated_at_m-1", at);
    }
};

} // namespace

class SideNavigationStateTest : public QObject
{
    Q_OBJECT
private slots:
    void keysFollowTheUser()
    {
        Panel p;
        p.profile("متجر الرافدين", QVariant());
        SideNavigationState state(p.context);
        QCoro::waitFor(state.loadProfileHeader());
        QCOMPARE(state.nameKey(), QStringLiteral("profile_display_name_m-1"));
        QCOMPARE(state.imageKey(), QStringLiteral("profile_image_base64_m-1"));
        QCOMPARE(state.timeKey(), QStringLiteral("profile_cache_updated_at_m-1"));
        QCOMPARE(state.name().value(), QStringLiteral("متجر الرافدين"));
        QCOMPARE(p.prefs.text(state.nameKey()), QStringLiteral("متجر الرافدين"));
        QCOMPARE(p.prefs.integer(state.timeKey()), p.clock.nowMs());
        state.loadAppVersionText();
        QCOMPARE(state.versionText(), QStringLiteral("1.0.5"));
    }

    void unchangedValuesWriteNothing()
    {
        Panel p;
        p.cache("متجر", QString::fromLatin1(png.toBase64()), 42);
        p.profile("متجر", QString::fromLatin1(png.toBase64()));
        SideNavigationState state(p.context);
        QCoro::waitFor(state.loadProfileHeader());
        // The cached Base64 text and the row's text are equal, so the header shows the decoded
        // bytes while the time below stays at 42.
        QCOMPARE(state.photo().value(), png);
        QCOMPARE(p.prefs.integer("profile_cache_updated_at_m-1"), qint64(42));
    }

    void anEmptyBackendPictureRemovesTheCachedOne()
    {
        Panel p;
        p.cache("متجر", QString::fromLatin1(png.toBase64()), 42);
        // Empty texts are an answer, unlike a missing row: the picture leaves the cache, the name
        // falls back to the placeholder and the time moves on from 42.
        p.profile("", "");
        SideNavigationState state(p.context);
        QCoro::waitFor(state.loadProfileHeader());
        QVERIFY(!p.prefs.contains("profile_image_base64_m-1"));
        QVERIFY(!state.photo().has_value());
        QCOMPARE(state.name().value(), QStringLiteral("المستخدم"));
        QCOMPARE(p.prefs.integer("profile_cache_updated_at_m-1"), p.clock.nowMs());
    }

    void aCorruptCachedPictureIsDropped()
    {
        Panel p;
        p.cache("متجر", "not base64 ***", 42);
        SideNavigationState state(p.context);
        // Before the backend answers (it has no row), only the cache speaks.
        auto load = state.loadProfileHeader();
        // A QCoro task runs at once up to its first suspension, so the cache has been read and the
        // bad picture removed before anything waits.
        QVERIFY(!p.prefs.contains("profile_image_base64_m-1"));
        QCOMPARE(state.name().value(), QStringLiteral("متجر"));
        QVERIFY(!state.photo().has_value());
        // The load works on state and p, so it has to finish before both leave scope.
        QCoro::waitFor(std::move(load));
    }

    void aBackendFailureKeepsTheCachedHeader()
    {
        Panel p;
        p.cache("متجر", QString(), 42);
        p.backend.intercept = [](const Query&) -> std::optional<Result<RowList>> {
            return Result<RowList>(Error{"network", "offline", {}});
        };
        SideNavigationState state(p.context);
        QCoro::waitFor(state.loadProfileHeader());
        QCOMPARE(state.name().value(), QStringLiteral("متجر"));
        QCOMPARE(p.prefs.integer("profile_cache_updated_at_m-1"), qint64(42));
    }

    void withoutAUserTheHeaderKeepsItsPlaceholders()
    {
        // Panel's constructor is what stores UserID; without it the load must end before any query
        // is sent.
        test::FakeContext f;
        SideNavigationState state(f.context);
        QCoro::waitFor(state.loadProfileHeader());
        QVERIFY(!state.name().has_value());
        QVERIFY(f.backend.queries.isEmpty());
    }

    void hoverFollowsThePointer()
    {
        test::FakeContext f;
        SideNavigationState state(f.context);
        state.hover(2, true);
        QCOMPARE(state.hoveredIndex(), 2);
        state.hover(1, false); // leaving another item keeps the hover
        QCOMPARE(state.hoveredIndex(), 2);
        state.hover(2, false);
        QCOMPARE(state.hoveredIndex(), -1);
    }
};

QTEST_GUILESS_MAIN(SideNavigationStateTest)
#include "SideNavigationStateTest.moc"
