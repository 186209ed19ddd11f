/*
 * Tests the state behind the account sheet: loading the profile with its cache, changing the
 * photo, logging out, and the delayed opening of the delegate login. The fixture supplies the
 * backend, preferences, picker and push service, and failures are injected into them just before
 * the call that should meet them. Profile data lives in two places, the backend row and a JSON
 * text in the preferences, and the tests check what happens when one of them can't be reached.
 * Notices show what the merchant is told.
 */
#include "app/account/AccountState.h"

#include "support/FakeContext.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {
const QString kProfiles = QStringLiteral("users_full_profile");
// What the merchant reads for kNetwork below. The error's own message differs, so a test would
// fail if the raw text got through.
const QString kOffline = QStringLiteral("لا يوجد اتصال بالإنترنت");
const Error kNetwork{QStringLiteral("network"), QStringLiteral("offline"), {}};
} // namespace

class AccountStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Crosses a cached profile with a reachable backend. The cached name differs from the row's
    // name, so the name shown tells which source won.
    void profileLoad_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("online, no cache") << false << true << "تاجر" << QString();
        QTest::newRow("online, cache replaced") << true << true << "تاجر" << QString();
        QTest::newRow("offline with cache: cached values, no message")
            << true << false << "من الذاكرة" << QString();
        QTest::newRow("offline without cache: empty card and message")
            << false << false << QString() << kOffline;
    }
    void profileLoad()
    {
        QFETCH(bool, cached);
        QFETCH(bool, online);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        if (cached)
            (void)fx.prefs.setText(prefkey::cachedProfile,
                                   AccountState::cachedProfileJson(QStringLiteral("من الذاكرة"),
                                                                   QStringLiteral("+9647700000000"),
                                                                   QByteArrayLiteral("old")));
        // Makes the select on the profiles table fail, leaving the cache as the remaining source.
        if (!online)
            fx.backend.failNext.insert(kProfiles + QStringLiteral(":select"), kNetwork);
        AccountState state(fx.context);
        const auto notices = test::noticesOf(&state);
        test::run(state.loadCachedProfile());
        QCOMPARE(state.name(), name);
        // For rows that expect silence both sides are empty strings, since value(0) on an empty
        // list gives a default QString.
        QCOMPARE(notices->value(0), notice);
        if (online) {
            // For display the prefix +964 becomes a leading 0, giving 07701234567, while the cache
            // checked below keeps the stored form.
            QCOMPARE(state.displayPhone(), QStringLiteral("07701234567"));
            QVERIFY(!state.photo());
            // The cache is written anew, a missing photo as JSON null.
            const QJsonObject cache =
                QJsonDocument::fromJson(fx.prefs.text(prefkey::cachedProfile).toUtf8()).object();
            // QJsonObject returns its keys sorted, so the expected list is in alphabetical order,
            // whatever order they were written in.
            QCOMPARE(cache.keys(), (QStringList{"display_name", "phone", "profile_image_base64"}));
            QVERIFY(cache.value(QStringLiteral("profile_image_base64")).isNull());
            QCOMPARE(cache.value(QStringLiteral("phone")).toString(), QStringLiteral("+9647701234567"));
        } else if (cached) {
            // The photo passes through the cache's JSON as text and must come back as the original
            // bytes.
            QCOMPARE(state.photo().value_or(QByteArray()), QByteArrayLiteral("old"));
        }
    }

    // With no user id stored there is no row to ask for, so the load must end before it reaches
    // the backend.
    void noIdentityLoadsNothing()
    {
        test::FakeContext fx;
        AccountState state(fx.context);
        test::run(state.loadCachedProfile());
        QVERIFY(fx.backend.queries.isEmpty());
    }

    // The steps build on one another: the pending photo and the notices collected in one are
    // relied on in the next, so their order matters.
    void photoChange()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        AccountState state(fx.context);
        test::run(state.loadCachedProfile());

        // Nothing picked: nothing sent.
        const qsizetype before = fx.backend.queries.size();
        // The fake picker has been given no photo yet, which stands for a merchant who closes the
        // picker.
        test::run(state.changeProfilePhoto());
        QCOMPARE(fx.backend.queries.size(), before);

        // A failed update keeps the old photo and the cache.
        const QString cacheBefore = fx.prefs.text(prefkey::cachedProfile);
        fx.picker.next = QByteArrayLiteral("new-photo");
        // The update is refused after the picture has been picked, so the new photo must not
        // appear on the sheet before the backend has accepted it.
        fx.backend.failNext.insert(kProfiles + QStringLiteral(":update"), kNetwork);
        const auto notices = test::noticesOf(&state);
        test::run(state.changeProfilePhoto());
        QVERIFY(!state.photo());
        QCOMPARE(notices->value(0), kOffline);
        QCOMPARE(fx.prefs.text(prefkey::cachedProfile), cacheBefore);

        // The injected failure was used up by the previous call and the picker still offers the
        // same photo, so this repeat goes through without further setup.
        test::run(state.changeProfilePhoto());
        QCOMPARE(state.photo().value_or(QByteArray()), QByteArrayLiteral("new-photo"));
        const QString stored = QString::fromLatin1(QByteArrayLiteral("new-photo").toBase64());
        QCOMPARE(fx.backend.findRow(kProfiles, QStringLiteral("id"), id)
                     ->text(QStringLiteral("profile_image_base64")),
                 stored);
        QVERIFY(fx.prefs.text(prefkey::cachedProfile).contains(stored));
        // Still the one notice from the failed attempt: a successful change is silent.
        QCOMPARE(notices->size(), 1);

        // The table took the photo, the cache did not: the merchant hears of it all the same.
        fx.prefs.failKey = prefkey::cachedProfile;
        // A different photo, so the cache check below can tell the earlier picture from this one.
        // The failing key blocks just the cache write.
        fx.picker.next = QByteArrayLiteral("newer-photo");
        test::run(state.changeProfilePhoto());
        QCOMPARE(notices->size(), 2);
        QCOMPARE(notices->value(1), kOffline);
        // The cache keeps the previous photo's Base64 text, so a failed write neither empties nor
        // damages it.
        QVERIFY(fx.prefs.text(prefkey::cachedProfile).contains(stored));
        // No size limit and no compression for this photo.
        QVERIFY(!fx.picker.asked.last().maxWidth && !fx.picker.asked.last().quality);
    }

    // Logout signs out of the push service and the backend's auth before clearing everything.
    void logoutClearsTheStoreAndTheSession_data()
    {
        QTest::addColumn<bool>("signOutFails");
        QTest::newRow("sign-out works") << false;
        QTest::newRow("sign-out fails, device still cleared") << true;
    }
    void logoutClearsTheStoreAndTheSession()
    {
        QFETCH(bool, signOutFails);
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        fx.backend.m_auth.failSignOut = signOutFails;
        (void)fx.prefs.setBool(QStringLiteral("onboarding_complete"), true);
        (void)fx.prefs.setText(prefkey::cachedProfile, QStringLiteral("{}"));
        (void)fx.prefs.setText(QStringLiteral("sb-local-auth-token"), QStringLiteral("{\"access\":1}"));
        // The entries set above go beyond the identity, so the empty key list expected later
        // proves that the store is cleared as a whole and not key by key.
        AccountState state(fx.context);
        QSignalSpy loggedOut(&state, &AccountState::loggedOut);
        test::run(state.logout());
        // Emitted in both rows: a failed sign-out must not keep the merchant from leaving the
        // device.
        QCOMPARE(loggedOut.size(), 1);
        QVERIFY(fx.prefs.keys().isEmpty());
        QVERIFY(!fx.backend.m_auth.currentUser());
        // One attempt even when it fails; logout does not retry.
        QCOMPARE(fx.backend.m_auth.signOuts, 1);
        QCOMPARE(fx.push.logouts, 1);
    }

    void delegateButtonShowsForASecondThenOpensTheSheet()
    {
        test::FakeContext fx;
        AccountState state(fx.context);
        // Shortens the delay to 50 ms so the test need not sit through the normal one.
        state.setDelegateButtonDelay(50);
        QSignalSpy opened(&state, &AccountState::openDelegateLogin);
        QVERIFY(!state.delegateButtonShown());
        state.delegateModeButtonTapped();
        QVERIFY(state.delegateButtonShown());
        // A second tap hides it, yet the one opening already scheduled still comes, once.
        state.delegateModeButtonTapped();
        QVERIFY(!state.delegateButtonShown());
        QTRY_COMPARE(opened.size(), 1);
        // Waits more than twice the 50 ms delay, so a second opening scheduled by the second tap
        // would have arrived by now.
        QTest::qWait(120);
        QCOMPARE(opened.size(), 1);
        QVERIFY(!state.delegateButtonShown());
    }
};

// The state object needs an event loop for its delay but no widgets, so the test runs without a
// GUI application.
QTEST_GUILESS_MAIN(AccountStateTest)
#include "AccountStateTest.moc"
