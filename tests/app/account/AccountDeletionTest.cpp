/*
 * Drives the deletion of a merchant account against test fakes: the countdown that unlocks the
 * final button, the phrase the merchant types, the biometric check, and the remote procedure that
 * removes the account. The two structs carry table rows, with the faked answer and the expected
 * outcome side by side. The flow reports by two signals, a notice for a refusal and a separate one
 * once the account is gone, so the cases watch both. After a deletion the device's stored values
 * and session must be empty; after a refusal they must be intact.
 */
#include "app/account/AccountDeletionFlow.h"
#include "app/account/DeletionWarningState.h"
#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

// The deletion procedure's reply (or its failure) and what the flow does with it.
struct DeletionReply
{
    // Handed back as the procedure's result, but only while `fails` is false.
    QVariant reply;
    bool fails = false;
    // What the merchant typed as the reason; the procedure is expected to receive it trimmed, or
    // null when it is blank.
    QString reason;
    bool deleted = false;
    // Expected text, carried by the `accountDeleted` signal on success and by an ordinary notice
    // otherwise.
    QString message;
};
// Lets a QVariant hold the struct, which is how a test table stores a row and QFETCH reads it
// back.
Q_DECLARE_METATYPE(DeletionReply)

// The device's biometrics and the check's answer, and whether the deletion goes on.
struct BiometricStep
{
    bool supported = false;
    // Separate from `supported`: either one being false skips the check.
    bool canCheck = false;
    int answer = 0; // 1 pass, 0 fail, -1 error
    bool goOn = false;
    // Whether the biometric prompt is expected to appear at all, which `goOn` alone can't tell: a
    // skipped check and a passed one both go on.
    bool asked = false;
};
Q_DECLARE_METATYPE(BiometricStep)

class AccountDeletionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countdownEnablesAfterTenSteps()
    {
        DeletionWarningState countdown;
        // At 10 ms a tick the ten steps take about a tenth of a second, far below the default
        // timeout of the QTRY macros.
        countdown.setTickInterval(10);
        QStringList labels;
        // Connected before `start()`, because starting already announces the first label;
        // connected later, the list would be one short.
        connect(&countdown, &DeletionWarningState::changed, this,
                [&] { labels.append(countdown.buttonText()); });
        countdown.start();
        QTRY_VERIFY(countdown.ready());
        QVERIFY(!countdown.running());
        QCOMPARE(countdown.seconds(), 0);
        QCOMPARE(labels.size(), 11); // the opening and ten firings
        QCOMPARE(labels.first(), QStringLiteral("انتظر 10 ثانية"));
        // The label at index n shows 10 - n seconds: index 0 reads 10, index 9 reads 1, and index
        // 10 is the final text in place of a zero.
        QCOMPARE(labels.at(9), QStringLiteral("انتظر 1 ثانية"));
        QCOMPARE(labels.last(), QStringLiteral("متابعة الحذف النهائي"));
    }

    void stoppedCountdownStartsAgainAtTen()
    {
        DeletionWarningState countdown;
        countdown.setTickInterval(10);
        countdown.start();
        // Stops partway. Ticks can fire between polls, so the value may already be below 5, which
        // is why it is read after the stop and not assumed.
        QTRY_VERIFY(countdown.seconds() <= 5);
        countdown.stop();
        const int left = countdown.seconds();
        // Five tick intervals pass here; a timer still running would have lowered the value.
        QTest::qWait(50);
        QCOMPARE(countdown.seconds(), left);
        QVERIFY(!countdown.ready());
        // A restart doesn't resume from `left`: the merchant waits the full ten seconds again.
        countdown.start();
        QCOMPARE(countdown.seconds(), 10);
        QCOMPARE(countdown.buttonText(), QStringLiteral("انتظر 10 ثانية"));
    }

    void phrase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << kDeletionPhrase << true;
        // Surrounding blanks and line breaks are dropped before the comparison, but the text
        // between them must match letter for letter, as the missing letter and the added hamza
        // show.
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
        // `value(0)` yields an empty string when no notice came, so one comparison covers both the
        // silent acceptance and the refusal's text.
        QCOMPARE(notices->value(0),
                 accepted ? QString() : QStringLiteral("يجب كتابة العبارة بالضبط: اريد حذف حسابي"));
    }

    void biometric_data()
    {
        QTest::addColumn<BiometricStep>("step");
        // The answer is set to a failure on purpose: going on is then possible only if the check
        // was never consulted.
        QTest::newRow("no biometrics: passed over")
            << BiometricStep{.canCheck = true, .answer = 0, .goOn = true};
        QTest::newRow("cannot check: passed over")
            << BiometricStep{.supported = true, .answer = 0, .goOn = true};
        QTest::newRow("passed") << BiometricStep{
            .supported = true, .canCheck = true, .answer = 1, .goOn = true, .asked = true};
        QTest::newRow("cancelled") << BiometricStep{
            .supported = true, .canCheck = true, .answer = 0, .asked = true};
        // A fault of the biometric service doesn't block the deletion, unlike a failed or
        // cancelled check, which ends it.
        QTest::newRow("service error goes on")
            << BiometricStep{.supported = true, .canCheck = true, .answer = -1, .goOn = true, .asked = true};
    }
    void biometric()
    {
        QFETCH(BiometricStep, step);
        // The names bind by position, in the order the fields are declared. Several fields are
        // bool, so reordering the struct would swap their meaning without a compile error.
        const auto& [supported, canCheck, answer, goOn, asked] = step;
        test::FakeContext fx;
        fx.biometrics.supported = supported;
        fx.biometrics.canCheck = canCheck;
        using Answer = test::FakeBiometrics::Answer;
        fx.biometrics.answer = answer < 0 ? Answer::Error : answer == 1 ? Answer::Pass : Answer::Fail;
        AccountDeletionFlow flow(fx.context);
        const auto notices = test::noticesOf(&flow);
        QCOMPARE(test::run(flow.confirmDeletionBiometric()), goOn);
        // The fake keeps the reason text of each prompt, so an empty list means the merchant was
        // not asked.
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
        QTest::addColumn<DeletionReply>("call");
        const QString failed = QStringLiteral("فشل حذف الحساب، يرجى المحاولة مرة أخرى.");
        QTest::newRow("success") << DeletionReply{.reply = QVariant(QVariantMap{{"success", true}}),
                                                  .reason = " لا أحتاجه ",
                                                  .deleted = true,
                                                  .message = "تم حذف حسابك نهائياً. شكراً لاستخدامك تطبيقنا."};
        QTest::newRow("success false")
            << DeletionReply{.reply = QVariant(QVariantMap{{"success", false}}), .message = failed};
        QTest::newRow("success absent")
            << DeletionReply{.reply = QVariant(QVariantMap{{"error", "x"}}), .message = failed};
        // The text "true" would convert to a true boolean in QVariant, so this row requires the
        // reply's type to be checked and not just its converted value.
        QTest::newRow("success as text")
            << DeletionReply{.reply = QVariant(QVariantMap{{"success", "true"}}), .message = failed};
        QTest::newRow("nothing") << DeletionReply{.reply = QVariant(), .message = failed};
        QTest::newRow("not a map") << DeletionReply{.reply = QVariant(QStringLiteral("ok")),
                                                    .message = failed};
        // The store's own words stay in the diagnostics; the merchant reads what went wrong.
        QTest::newRow("call fails") << DeletionReply{.reply = QVariant(),
                                                     .fails = true,
                                                     .message =
                                                         "حدث خطأ أثناء حذف الحساب: لا يوجد اتصال بالإنترنت"};
    }
    void replies()
    {
        QFETCH(DeletionReply, call);
        const auto& [reply, fails, reason, deleted, message] = call;
        test::FakeContext fx;
        // Stores the identity and opens a session; both are needed for the later checks to tell a
        // cleared device from an untouched one.
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        (void)fx.prefs.setBool(QStringLiteral("biometric_enabled"), true);
        // The handler captures the row by reference and runs inside `test::run` below, while those
        // locals are still alive.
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

        // Takes the parameters of the first recorded call; the list must not be empty here, so
        // each row relies on the procedure having been reached.
        const QVariantMap params = fx.backend.rpcCalls.first().second;
        QCOMPARE(params.value(QStringLiteral("p_user_id")).toString(), id);
        // A blank reason still sends the key, with a null value. Leaving the key out would fail
        // the `contains` check.
        if (reason.trimmed().isEmpty())
            QVERIFY(params.contains(QStringLiteral("p_reason")) &&
                    params.value(QStringLiteral("p_reason")).isNull());
        else
            QCOMPARE(params.value(QStringLiteral("p_reason")).toString(), reason.trimmed());

        QCOMPARE(gone.size(), deleted ? 1 : 0);
        // Success wipes every stored value, the biometric switch included, and ends the session.
        // Any other reply must leave the identity, the switch and the session as they were, so
        // that the merchant can try again.
        if (deleted) {
            QCOMPARE(gone.first().first().value<Notice>().text(), message);
            QVERIFY(fx.prefs.keys().isEmpty());
            QVERIFY(!fx.backend.m_auth.currentUser());
        } else {
            QCOMPARE(notices->value(0), message);
            QCOMPARE(fx.prefs.text(prefkey::UserID), id);
            QVERIFY(fx.prefs.flag(QStringLiteral("biometric_enabled")));
            QVERIFY(fx.backend.m_auth.currentUser());
        }
    }

    // The screen is closed while the deletion call runs: the flow goes with it. Whatever the
    // answer, nothing is shown and nothing of the flow is touched; an account the store did delete
    // is still left on the device, or the next start would open the shell of an account that no
    // longer exists.
    void flowClosedDuringTheCall_data()
    {
        QTest::addColumn<bool>("deletedInStore");
        QTest::addColumn<bool>("callFails");
        QTest::newRow("deleted") << true << false;
        QTest::newRow("refused") << false << false;
        QTest::newRow("call fails") << false << true;
    }
    void flowClosedDuringTheCall()
    {
        QFETCH(bool, deletedInStore);
        QFETCH(bool, callFails);
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        // The delay keeps the answer pending until after the flow is deleted; with an immediate
        // answer the case would not test what it is for.
        fx.backend.latencyMs = 30;
        fx.backend.procedures.insert(
            QStringLiteral("delete_user_account"), [&](const QVariantMap&) -> Result<QVariant> {
                if (callFails)
                    return Error{QStringLiteral("network"), QStringLiteral("offline"), {}};
                return QVariant(QVariantMap{{"success", deletedInStore}});
            });
        // On the heap, so that it can be destroyed while its call is still waiting.
        auto* flow = new AccountDeletionFlow(fx.context);
        int shown = 0;
        connect(flow, &AccountDeletionFlow::notice, this, [&shown] { ++shown; });
        connect(flow, &AccountDeletionFlow::accountDeleted, this, [&shown] { ++shown; });
        // The call starts here, before anything awaits it, as the next check confirms. The
        // returned task is kept apart from the flow, so its result can still be collected
        // afterwards.
        auto deletion = flow->deleteMerchantAccount();
        QCOMPARE(fx.backend.rpcCalls.size(), 1); // the call is under way
        delete flow;

        // The task finishes without its flow, so the code that runs after the answer may use only
        // what outlives the flow, such as the context.
        QCOMPARE(test::run(std::move(deletion)), deletedInStore);
        QCOMPARE(shown, 0);
        if (deletedInStore) {
            QVERIFY(fx.prefs.keys().isEmpty());
            QVERIFY(!fx.backend.m_auth.currentUser());
        } else {
            QCOMPARE(fx.prefs.text(prefkey::UserID), id);
            QVERIFY(fx.backend.m_auth.currentUser());
        }
    }

    // No merchant is added, so there is no identity to delete. The refusal must come before the
    // remote call, not from its reply.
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
        // Splitting keeps empty parts, so blank lines count towards the 14 and towards the indices
        // below.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.at(4), QStringLiteral("   - بيانات الزبائن المسجّلين بالحساب."));
        // The warning quotes the button by its label, the same text the countdown ends on;
        // changing one means changing the other.
        QVERIFY(lines.at(11).contains(QStringLiteral("\"متابعة الحذف النهائي\"")));
        QVERIFY(lines.at(13).endsWith(QStringLiteral("\"رجوع\".")));
    }
};

// No widgets are used, so the cases run without a display; the event loop that timers and delayed
// replies need is still there.
QTEST_GUILESS_MAIN(AccountDeletionTest)
#include "AccountDeletionTest.moc"
