/*
 * Drives the store's functions through invoke and checks the replies: send_notification, an
 * unknown name, and the one-time codes under otp. A refusal is a normal reply with a status such
 * as 403 or 429, so the tests read the status and, where it matters, look at what was written.
 * Each case gets a new store and client; the codes the client hands over for delivery are
 * collected in m_codes, which is how a test learns the code it then verifies. Limits in time are
 * reached by moving m_clock on, without waiting.
 */
#include "backend/local/services/OtpService.h"
#include "core/Diagnostics.h"
#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;

class FunctionsTest : public QObject
{
    Q_OBJECT

    FunctionResponse otp(const QString& subPath, const QJsonObject& body)
    {
        // must guards the call itself; a status of 400 or 429 is still a response and goes back to
        // the test.
        return must(run(m_client->functions().invoke(QStringLiteral("otp"), body, subPath)), "otp");
    }
    FunctionResponse send(const QString& phone)
    {
        return otp(QStringLiteral("/otp/send"), {{"phone", phone}});
    }
    FunctionResponse verify(const QString& phone, const QString& code)
    {
        return otp(QStringLiteral("/otp/verify"), {{"phone", phone}, {"code", code}});
    }
    // A reply without the field gives an undefined value, equal to neither true nor false, so an
    // error reply cannot pass for either.
    static QJsonValue valid(const FunctionResponse& r) { return r.json().value(QStringLiteral("valid")); }

private slots:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        // Qt Test runs the cases on one object, so the members carry over. The preferences are
        // emptied here, or the last case's session would be offered to the new store. m_clock is
        // left to run on: the cases count from where it stands.
        m_prefs = FakePreferenceStore();
        m_client = m_store->openClient(m_prefs, m_clock);
        m_codes.clear();
        m_client->setOtpDelivery([this](const QString& phone, const QString& code) {
            m_codes.append({phone, code});
        });
    }
    void cleanup()
    {
        // The client goes before the store it was opened from.
        m_client.reset();
        m_store.reset();
        // A sink set by a case refers to that case's local list, so none may stay for the next.
        diag::setSink({});
    }

    // --- send_notification ---

    void sendNotification_data()
    {
        QTest::addColumn<QString>("target"); // active, pending, theirs, unlinked, unknown
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QJsonObject>("extra"); // replaces fields of the body
        QTest::addColumn<int>("status");
        QTest::newRow("approved link") << "active" << true << QJsonObject{} << 200;
        QTest::newRow("link not approved yet") << "pending" << true << QJsonObject{} << 403;
        // This customer does have an approved link, but to the other merchant; it must not count
        // for the sender.
        QTest::newRow("another merchant's customer") << "theirs" << true << QJsonObject{} << 403;
        QTest::newRow("portal account without a link") << "unlinked" << true << QJsonObject{} << 403;
        QTest::newRow("no such account") << "unknown" << true << QJsonObject{} << 403;
        QTest::newRow("signed out") << "active" << false << QJsonObject{} << 401;
        // The key stays in the body with a null value, as inserting a null QJsonValue does not
        // remove it.
        QTest::newRow("title missing") << "active" << true << QJsonObject{{"title", QJsonValue()}} << 400;
        QTest::newRow("user id not text") << "active" << true << QJsonObject{{"user_id", 5}} << 400;
    }
    void sendNotification()
    {
        QFETCH(QString, target);
        QFETCH(bool, signedIn);
        QFETCH(QJsonObject, extra);
        QFETCH(int, status);

        FakePreferenceStore portalPrefs, otherPrefs;
        auto portalClient = m_store->openClient(portalPrefs, m_clock);
        const Account active = signUpPortalCustomer(*portalClient, QStringLiteral("7501110001"));
        const Account pending = signUpPortalCustomer(*portalClient, QStringLiteral("7501110002"));
        const Account theirs = signUpPortalCustomer(*portalClient, QStringLiteral("7501110003"));
        const Account unlinked = signUpPortalCustomer(*portalClient, QStringLiteral("7501110004"));
        auto otherClient = m_store->openClient(otherPrefs, m_clock);
        const Account other = signUpMerchant(*otherClient, QStringLiteral("7809876543"));
        insertReturningId(*otherClient, QStringLiteral("customer_links"),
                          RowMap{{"user_id", other.id},
                                 {"customer_table_id", addCustomer(*otherClient, other.id)},
                                 {"phone", QStringLiteral("07501110003")},
                                 {"is_active", true}});

        const Account merchant = signUpMerchant(*m_client, QStringLiteral("7701234567"));
        // The first link is approved by the update below. The second phone is left out of that
        // update and stays pending, while 07501110003 in it belongs to the other merchant's link.
        for (const auto& [phone, on] : {std::pair{QStringLiteral("07501110001"), true},
                                        std::pair{QStringLiteral("07501110002"), false}})
            insertReturningId(*m_client, QStringLiteral("customer_links"),
                              RowMap{{"user_id", merchant.id},
                                     {"customer_table_id", addCustomer(*m_client, merchant.id)},
                                     {"phone", phone},
                                     {"is_active", on}});
        // Links to customers who signed up start pending; these two the customers approved.
        must(m_client->database().run(QStringLiteral("UPDATE customer_links SET is_active = 1 WHERE phone IN "
                                                     "('07501110001', '07501110003')")),
             "approve the links");
        // Signing out waits until here because the links above are made as the merchant.
        if (!signedIn)
            must(run(m_client->auth().signOut()), "sign out");

        // The last branch is a well-formed id that belongs to no account.
        const QString id = target == QLatin1String("active")    ? active.id
                           : target == QLatin1String("pending") ? pending.id
                           : target == QLatin1String("theirs")  ? theirs.id
                           : target == QLatin1String("unlinked")
                               ? unlinked.id
                               : QStringLiteral("11111111-2222-4333-8444-555555555555");
        QJsonObject body{{"user_id", id},
                         {"title", QStringLiteral("تم الدفع بنجاح 💸")},
                         {"message", QStringLiteral("لقد تم دفع مبلغ : 25,000 د.ع")}};
        // insert replaces a key that is already there, so the row's fields win over the good ones.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        auto reply = run(m_client->functions().invoke(QStringLiteral("send_notification"), body));
        QVERIFY(reply.ok());
        QCOMPARE(reply->status, status);
        const int notices =
            scalar(m_client->database(), QStringLiteral("SELECT COUNT(*) FROM function_notices")).toInt();
        QCOMPARE(notices, status == 200 ? 1 : 0);
        if (status == 200) {
            QCOMPARE(scalar(m_client->database(), QStringLiteral("SELECT target_id FROM function_notices"))
                         .toString(),
                     active.id);
            // The body names no sender: the id has to come from the signed-in session.
            QCOMPARE(scalar(m_client->database(), QStringLiteral("SELECT sender_id FROM function_notices"))
                         .toString(),
                     merchant.id);
        }
    }

    void unknownFunctionIsNotFound()
    {
        auto reply = run(m_client->functions().invoke(QStringLiteral("nope"), {}));
        QVERIFY(reply.ok());
        QCOMPARE(reply->status, 404);
    }

    // --- otp ---

    void codeIsDeliveredOnceAndKeptHashed()
    {
        QStringList lines;
        diag::setSink(
            [&](const QString& channel, const QString& line) { lines << channel + QLatin1Char('|') + line; });
        const FunctionResponse sent = send(QStringLiteral("+9647701234567"));
        QCOMPARE(sent.status, 200);
        QCOMPARE(m_codes.size(), 1);
        const QString code = m_codes.at(0).second;
        QCOMPARE(m_codes.at(0).first, QStringLiteral("+9647701234567"));
        QCOMPARE(code.size(), 6);
        QVERIFY(code.toInt() >= 0);

        // The code is in the store's rows only as a digest, and in the log only on its channel.
        const QString stored =
            scalar(m_client->database(), QStringLiteral("SELECT phone || salt || code_digest FROM otp_codes"))
                .toString();
        QVERIFY(!stored.contains(code));
        // Six digits give a million codes, few enough to look one up from its plain digest, which
        // is why the salt has to go into it.
        QVERIFY(!stored.contains(local::Passwords::sha256Hex(code)));
        int onChannel = 0;
        for (const QString& line : std::as_const(lines)) {
            if (line.startsWith(QLatin1String("otp|")))
                onChannel += line.contains(code);
            else
                QVERIFY2(!line.contains(code), qPrintable(line));
        }
        QCOMPARE(onChannel, 1);

        // One more than the code, within six digits: 000041 gives 000042 and 999999 wraps to
        // 000000, so it differs from the code whatever that is.
        const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        const QJsonObject refused{{QStringLiteral("valid"), false}};
        // The whole body is compared: a refusal says that the code is not valid and nothing more.
        // A spent code gets the same answer at the end.
        QCOMPARE(verify(QStringLiteral("+9647701234567"), wrong).json(), refused);
        // The same number in another form shares the code. Its check answers the phone's proof,
        // which the store keeps as its digest only.
        const QJsonObject right = verify(QStringLiteral("07701234567"), code).json();
        QCOMPARE(right.value(QStringLiteral("valid")), QJsonValue(true));
        const QString proof = right.value(QStringLiteral("proof")).toString();
        QVERIFY(proof.size() >= 32);
        const QString kept =
            scalar(m_client->database(), QStringLiteral("SELECT group_concat(proof_digest) FROM otp_codes"))
                .toString();
        // group_concat joins the digests of all rows, so the match also shows that there is a
        // single one.
        QCOMPARE(kept, local::Passwords::tokenDigest(proof));
        // A code serves once.
        QCOMPARE(verify(QStringLiteral("+9647701234567"), code).json(), refused);
    }

    void codeExpiresAfterFiveMinutes_data()
    {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("after 4:59") << qint64(299'000) << true;
        // The limit itself is outside: 300'000 ms is five minutes to the dot, and the code is
        // refused.
        QTest::newRow("after 5:00") << qint64(300'000) << false;
    }
    void codeExpiresAfterFiveMinutes()
    {
        QFETCH(qint64, laterMs);
        QFETCH(bool, accepted);
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        m_clock.advanceMs(laterMs);
        QCOMPARE(valid(verify(QStringLiteral("+9647701234567"), m_codes.last().second)),
                 QJsonValue(accepted));
    }

    void newCodeReplacesTheOldOne()
    {
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        // A second send within a minute is refused, so the clock moves past that first.
        m_clock.advanceMs(61'000);
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        QCOMPARE(m_codes.size(), 2);
        // Two codes can come out the same by chance, and then the old one is rightly accepted.
        if (m_codes.at(0).second != m_codes.at(1).second)
            QCOMPARE(valid(verify(QStringLiteral("+9647701234567"), m_codes.at(0).second)),
                     QJsonValue(false));
        QCOMPARE(valid(verify(QStringLiteral("+9647701234567"), m_codes.at(1).second)), QJsonValue(true));
    }

    void triesPerCodeAreLimited()
    {
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        const QString code = m_codes.last().second;
        const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        // Each wrong try up to the limit is answered with 200 and valid false; the status turns to
        // 429 with the try after the last.
        for (int i = 0; i < local::OtpService::MaxVerifyAttempts; ++i) {
            const FunctionResponse r = verify(QStringLiteral("+9647701234567"), wrong);
            QCOMPARE(r.status, 200);
            QCOMPARE(valid(r), QJsonValue(false));
        }
        // Out of tries: even the right code is refused until a new one is sent.
        QCOMPARE(verify(QStringLiteral("+9647701234567"), code).status, 429);
        m_clock.advanceMs(61'000);
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        QCOMPARE(valid(verify(QStringLiteral("+9647701234567"), m_codes.last().second)), QJsonValue(true));
    }

    void sendsPerPhoneAreLimited()
    {
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        m_clock.advanceMs(30'000);
        QCOMPARE(send(QStringLiteral("07701234567")).status, 429);    // within a minute
        QCOMPARE(send(QStringLiteral("+9647701230000")).status, 200); // another phone is not held up
        // Starts at 1 because the send at the top already used one of the hour's share. The
        // refused send is not counted, or the last round here would fail.
        for (int i = 1; i < local::OtpService::MaxSendsPerHour; ++i) {
            m_clock.advanceMs(61'000);
            QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        }
        // 61 seconds past the last send, so the minute's rule is met and this refusal comes from
        // the hourly limit.
        m_clock.advanceMs(61'000);
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 429); // the hour's share is used
        m_clock.advanceMs(3600'000);
        QCOMPARE(send(QStringLiteral("+9647701234567")).status, 200);
        // The hour's full share for the first phone, one more for it after the hour, and one for
        // the other phone. Refused sends deliver nothing.
        QCOMPARE(m_codes.size(), local::OtpService::MaxSendsPerHour + 2);
    }

    void badBodies_data()
    {
        QTest::addColumn<QString>("subPath");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("send without phone") << "/otp/send" << QJsonObject{} << 400;
        QTest::newRow("send with a number") << "/otp/send" << QJsonObject{{"phone", 7701234567.0}} << 400;
        QTest::newRow("send with no phone number") << "/otp/send" << QJsonObject{{"phone", "hello"}} << 400;
        QTest::newRow("verify without code")
            << "/otp/verify" << QJsonObject{{"phone", "+9647701234567"}} << 400;
        // A number cannot keep the leading zeros of a code such as 000123, so a code has to come
        // as text.
        QTest::newRow("verify with a numeric code")
            << "/otp/verify" << QJsonObject{{"phone", "+9647701234567"}, {"code", 123456}} << 400;
        QTest::newRow("unknown path") << "/otp/other" << QJsonObject{{"phone", "+9647701234567"}} << 404;
    }
    void badBodies()
    {
        QFETCH(QString, subPath);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QCOMPARE(otp(subPath, body).status, status);
        QCOMPARE(m_codes.size(), 0);
    }

private:
    FakeClock m_clock;
    FakePreferenceStore m_prefs;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<local::LocalBackendClient> m_client;
    QList<std::pair<QString, QString>> m_codes;
};

QTEST_GUILESS_MAIN(FunctionsTest)
#include "FunctionsTest.moc"
