#include "app/account/AccountDeletionFlow.h"
#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

class AccountDeletionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countdownEnablesAfterTenSteps()
    {
        DeletionCountdown countdown;
        countdown.setTickInterval(10);
        QStringList labels;
        connect(&countdown, &DeletionCountdown::changed, this,
                [&] { labels.append(countdown.buttonText()); });
        countdown.start();
        QTRY_VERIFY(countdown.ready());
        QVERIFY(!countdown.running());
        QCOMPARE(countdown.seconds(), 0);
        QCOMPARE(labels.size(), 11); // the opening and ten firings
        QCOMPARE(labels.first(), QStringLiteral("انتظر 10 ثانية"));
        QCOMPARE(labels.at(9), QStringLiteral("انتظر 1 ثانية"));
        QCOMPARE(labels.last(), QStringLiteral("متابعة الحذف النهائي"));
    }

    void stoppedCountdownStartsAgainAtTen()
    {
        DeletionCountdown countdown;
        countdown.setTickInterval(10);
        countdown.start();
        QTRY_VERIFY(countdown.seconds() <= 5);
        countdown.stop();
        const int left = countdown.seconds();
        QTest::qWait(50);
        QCOMPARE(countdown.seconds(), left);
        QVERIFY(!countdown.ready());
        countdown.start();
        QCOMPARE(countdown.seconds(), 10);
        QCOMPARE(countdown.buttonText(), QStringLiteral("انتظر 10 ثانية"));
    }

    void phrase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << kDeletionPhrase << true;
        QTest::newRow("blanks around") << "  اريد حذف حسابي \n" << true;
        QTest::newRow("letter missing") << "اريد حذف حساب" << false;
        QTest::newRow("hamza added") << "أريد حذف حسابي" << false;
        QTest::newRow("empty") << QString() << false;
    }
    void phrase()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        test::FakeContext fx;
        AccountDeletionFlow flow(fx.context);
        const auto notices = test::noticesOf(&flow);
        QCOMPARE(flow.checkPhrase(typed), accepted);
        QCOMPARE(notices->value(0),
                 accepted ? QString() : QStringLiteral("يجب كتابة العبارة بالضبط: اريد حذف حسابي"));
    }

    void biometric_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<int>("answer"); // 1 pass, 0 fail, -1 error
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no biometrics: passed over") << false << true << 0 << true << false;
        QTest::newRow("cannot check: passed over") << true << false << 0 << true << false;
        QTest::newRow("passed") << true << true << 1 << true << true;
        QTest::newRow("cancelled") << true << true << 0 << false << true;
        QTest::newRow("service error goes on") << true << true << -1 << true << true;
    }
    void biometric()
    {
        QFETCH(bool, supported);
        QFETCH(bool, canCheck);
        QFETCH(int, answer);
        QFETCH(bool, goOn);
        QFETCH(bool, asked);
        test::FakeContext fx;
        fx.biometrics.supported = supported;
        fx.biometrics.canCheck = canCheck;
        using Answer = test::FakeBiometrics::Answer;
        fx.biometrics.answer = answer < 0 ? Answer::Error : answer == 1 ? Answer::Pass : Answer::Fail;
        AccountDeletionFlow flow(fx.context);
        const auto notices = test::noticesOf(&flow);
        QCOMPARE(test::run(flow.confirmDeletionBiometric()), goOn);
        QCOMPARE(!fx.biometrics.reasons.isEmpty(), asked);
        if (asked)
            QCOMPARE(fx.biometrics.reasons.first(),
                     QStringLiteral("للاستمرار في حذف الحساب، يرجى تأكيد هويتك بالبصمة."));
        QCOMPARE(notices->value(0),
                 goOn ? QString() : QStringLiteral("لم يتم تأكيد الهوية بالبصمة، تم إلغاء العملية."));
    }

    // Only a reply whose `success` is true ends the account on the device.
    void replies_data()
    {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        const QString failed = QStringLiteral("فشل حذف الحساب، يرجى المحاولة مرة أخرى.");
        QTest::newRow("success") << QVariant(QVariantMap{{"success", true}}) << false << " لا أحتاجه " << true
                                 << "تم حذف حسابك نهائياً. شكراً لاستخدامك تطبيقنا.";
        QTest::newRow("success false")
            << QVariant(QVariantMap{{"success", false}}) << false << "" << false << failed;
        QTest::newRow("success absent")
            << QVariant(QVariantMap{{"error", "x"}}) << false << "" << false << failed;
        QTest::newRow("success as text")
            << QVariant(QVariantMap{{"success", "true"}}) << false << "" << false << failed;
        QTest::newRow("nothing") << QVariant() << false << "" << false << failed;
        QTest::newRow("not a map") << QVariant(QStringLiteral("ok")) << false << "" << false
                                   << "حدث خطأ أثناء حذف الحساب: unexpected reply of type QString";
        QTest::newRow("call fails") << QVariant() << true << "" << false
                                    << "حدث خطأ أثناء حذف الحساب: offline";
    }
    void replies()
    {
        QFETCH(QVariant, reply);
        QFETCH(bool, fails);
        QFETCH(QString, reason);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        (void)fx.prefs.setBool(QStringLiteral("biometric_enabled"), true);
        fx.backend.procedures.insert(
            QStringLiteral("delete_user_account"), [&](const QVariantMap&) -> Result<QVariant> {
                if (fails)
                    return Error{QStringLiteral("network"), QStringLiteral("offline"), {}};
                return reply;
            });
        AccountDeletionFlow flow(fx.context);
        flow.setReason(reason);
        const auto notices = test::noticesOf(&flow);
        QSignalSpy gone(&flow, &AccountDeletionFlow::accountDeleted);
        QCOMPARE(test::run(flow.deleteMerchantAccount()), deleted);

        const QVariantMap params = fx.backend.rpcCalls.first().second;
        QCOMPARE(params.value(QStringLiteral("p_user_id")).toString(), id);
        if (reason.trimmed().isEmpty())
            QVERIFY(params.contains(QStringLiteral("p_reason")) &&
                    params.value(QStringLiteral("p_reason")).isNull());
        else
            QCOMPARE(params.value(QStringLiteral("p_reason")).toString(), reason.trimmed());

        QCOMPARE(gone.size(), deleted ? 1 : 0);
        if (deleted) {
            QCOMPARE(gone.first().first().value<Notice>().text, message);
            QVERIFY(fx.prefs.keys().isEmpty());
            QVERIFY(!fx.backend.m_auth.currentUser());
        } else {
            QCOMPARE(notices->value(0), message);
            QCOMPARE(fx.prefs.text(prefkey::UserID), id);
            QVERIFY(fx.prefs.flag(QStringLiteral("biometric_enabled")));
            QVERIFY(fx.backend.m_auth.currentUser());
        }
    }

    void noIdentityCallsNothing()
    {
        test::FakeContext fx;
        AccountDeletionFlow flow(fx.context);
        const auto notices = test::noticesOf(&flow);
        QVERIFY(!test::run(flow.deleteMerchantAccount()));
        QVERIFY(fx.backend.rpcCalls.isEmpty());
        QCOMPARE(notices->value(0), QStringLiteral("تعذر تحديد حساب المستخدم. يرجى تسجيل الدخول من جديد."));
    }

    void warningText()
    {
        const QStringList lines = AccountDeletionFlow::warningText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.at(4), QStringLiteral("   - بيانات الزبائن المسجّلين بالحساب."));
        QVERIFY(lines.at(11).contains(QStringLiteral("\"متابعة الحذف النهائي\"")));
        QVERIFY(lines.at(13).endsWith(QStringLiteral("\"رجوع\".")));
    }
};

QTEST_GUILESS_MAIN(AccountDeletionTest)
#include "AccountDeletionTest.moc"
