// The settings tab's own state: the text-size choice, and the biometric lock with the device's
// support, the prompt that switching it on asks for and the messages of each path.
#include "settings/SettingsState.h"

#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::settings;

namespace {

struct Tab
{
    test::FakeContext fx;
    explicit Tab(bool withBiometrics = true)
    {
        fx.context.biometrics = withBiometrics ? &fx.biometrics : nullptr;
    }
    std::unique_ptr<SettingsState> started()
    {
        auto state = std::make_unique<SettingsState>(fx.context);
        state->start();
        QTest::qWait(5);
        return state;
    }
};

} // namespace

class SettingsStateTest : public QObject
{
    Q_OBJECT
private slots:
    // Never written, the text size counts as the application's own; a tap stores the opposite.
    void textSizeDefaultsOnAndFlips()
    {
        Tab t;
        auto state = t.started();
        QVERIFY(state->appFontSizeOn());
        QVERIFY(state->toggleAppFontSize().ok());
        QCOMPARE(t.fx.prefs.flag(prefkey::useAppFontSize, true), false);
        QVERIFY(!state->appFontSizeOn());
        QVERIFY(state->toggleAppFontSize().ok());
        QCOMPARE(t.fx.prefs.flag(prefkey::useAppFontSize, false), true);
    }

    void labelFollowsEnrolledKinds_data()
    {
        // F face, P fingerprint, S strong
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("label");
        QTest::newRow("face") << QStringLiteral("PF") << SettingsState::faceLabel();
        QTest::newRow("fingerprint") << QStringLiteral("P") << SettingsState::fingerprintLabel();
        QTest::newRow("other") << QStringLiteral("S") << SettingsState::plainLabel();
        QTest::newRow("none") << QString() << SettingsState::plainLabel();
    }
    void labelFollowsEnrolledKinds()
    {
        QFETCH(QString, kinds);
        QFETCH(QString, label);
        Tab t;
        t.fx.biometrics.kinds.clear();
        for (const QChar k : kinds)
            t.fx.biometrics.kinds.append(k == u'F'   ? BiometricKind::Face
                                         : k == u'P' ? BiometricKind::Fingerprint
                                                     : BiometricKind::Strong);
        auto state = t.started();
        QCOMPARE(state->biometricLabel(), label);
    }

    // A stored lock on a device that cannot check shows off; a tap says the device is not set up
    // and changes nothing. A desktop without the service takes the same path.
    void unsupportedDeviceRefuses_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("nothing enrolled") << true;
        QTest::newRow("no biometric service") << false;
    }
    void unsupportedDeviceRefuses()
    {
        QFETCH(bool, service);
        Tab t(service);
        t.fx.biometrics.kinds.clear();
        QVERIFY(t.fx.prefs.setBool(prefkey::biometricEnabled, true).ok());
        auto state = t.started();
        QVERIFY(!state->biometricSupported());
        QVERIFY(!state->biometricEnabled());
        QCOMPARE(state->biometricDescription(),
                 QStringLiteral("جرب استخدام بصمة الاصبع/الوجه أو لا توجد بصمة مسجّلة."));
        if (!service)
            QCOMPARE(state->biometricLabel(), SettingsState::checkingLabel());
        const auto notices = test::noticesOf(state.get());
        test::run(state->toggleBiometricLock());
        QCOMPARE(*notices, QStringList{QStringLiteral("استخدام بصمة الاصبع/الوجه أو غير مُهيأ.")});
        QVERIFY(t.fx.biometrics.reasons.isEmpty());
        QCOMPARE(t.fx.prefs.flag(prefkey::biometricEnabled, false), true);
    }

    // On asks for the check (biometrics only, sticky, sensitive) and stores the lock once it
    // passes; a failed or refused check changes nothing and says nothing; off needs no check.
    void switchingTheLock_data()
    {
        QTest::addColumn<bool>("storedOn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("nowOn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("prompts");
        QTest::newRow("on, passed") << false << int(test::FakeBiometrics::Answer::Pass) << true
                                    << QStringLiteral("تم تفعيل القفل بالبصمة") << 1;
        QTest::newRow("on, cancelled")
            << false << int(test::FakeBiometrics::Answer::Fail) << false << QString() << 1;
        QTest::newRow("on, device error")
            << false << int(test::FakeBiometrics::Answer::Error) << false << QString() << 1;
        QTest::newRow("off") << true << int(test::FakeBiometrics::Answer::Fail) << false
                             << QStringLiteral("تم إيقاف القفل بالبصمة") << 0;
    }
    void switchingTheLock()
    {
        QFETCH(bool, storedOn);
        QFETCH(int, answer);
        QFETCH(bool, nowOn);
        QFETCH(QString, message);
        QFETCH(int, prompts);
        Tab t;
        QVERIFY(t.fx.prefs.setBool(prefkey::biometricEnabled, storedOn).ok());
        t.fx.biometrics.answer = test::FakeBiometrics::Answer(answer);
        auto state = t.started();
        QVERIFY(state->biometricSupported());
        QCOMPARE(state->biometricEnabled(), storedOn);
        QList<Notice> shown;
        connect(state.get(), &SettingsState::notice, this, [&](const Notice& n) { shown.append(n); });
        test::run(state->toggleBiometricLock());
        QCOMPARE(state->biometricEnabled(), nowOn);
        QCOMPARE(t.fx.prefs.flag(prefkey::biometricEnabled, false), nowOn);
        QCOMPARE(t.fx.biometrics.reasons.size(), prompts);
        if (prompts) {
            QCOMPARE(t.fx.biometrics.reasons.first(), SettingsState::unlockReason());
            const BiometricCheckOptions o = t.fx.biometrics.options.first();
            QVERIFY(o.biometricOnly && o.stickyAuth && o.sensitiveTransaction && o.useErrorDialogs);
        }
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text(), message);
            QCOMPARE(shown.first().seconds(), 2);
            QCOMPARE(shown.first().kind(), nowOn ? Notice::Kind::Success : Notice::Kind::Warning);
            // Either confirmation carries an icon: the green one its kind's check, the orange one
            // an open lock.
            QCOMPARE(shown.first().icon(), nowOn ? QString() : QStringLiteral("lock_open"));
        }
    }

    // The opening tile's index is what the tab draws as its progress card.
    void openingTileChanges()
    {
        Tab t;
        SettingsState state(t.fx.context);
        QSignalSpy changed(&state, &SettingsState::changed);
        state.setOpeningTileIndex(3);
        QCOMPARE(state.openingTileIndex(), std::optional<int>(3));
        state.setOpeningTileIndex(3);
        QCOMPARE(changed.size(), 1);
        state.setOpeningTileIndex(std::nullopt);
        QVERIFY(!state.openingTileIndex());
    }
};

QTEST_GUILESS_MAIN(SettingsStateTest)
#include "SettingsStateTest.moc"
