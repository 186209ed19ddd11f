/*
 * Checks how a merchant's delegates are added, edited, deleted and switched on or off, and how
 * their passwords are kept. Most tests run DelegatesState against a MerchantStore, then compare
 * three views of the same change: the returned Outcome, the notices emitted, and the rows read
 * back through SQL or the store's query client. The failure test uses FakeContext instead, because
 * there a single backend operation can be made to fail on demand. Each test builds its own store
 * or context, so no rows carry over, and notice lists are attached after the set-up calls so that
 * only the step under test is recorded.
 */
#include "settings/delegates/DelegatesState.h"

#include "app/account/DelegateLoginState.h"
#include "common/PasswordGate.h"
#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"

#include <QRegularExpression>
#include <QTest>

using namespace velto;
using namespace velto::settings;
using Outcome = DelegatesState::Outcome;

// Lets the nested enum travel through QVariant, which the test tables need for their outcome
// column. The macro specialises a Qt template, so it has to stand at global scope with the full
// name.
Q_DECLARE_METATYPE(velto::settings::DelegatesState::Outcome)

namespace {

// Reads the password column by SQL on the database itself, since the store's query client refuses
// to select it (see storeKeepsOnlyTheDigest). The user_id condition matters because two merchants
// may each have a delegate of the same name.
QString storedPassword(test::MerchantStore& s, const QString& username)
{
    return test::scalar(s.store.client().database(),
                        QStringLiteral("SELECT password FROM delegates WHERE username = ? AND user_id = ?"),
                        {username, s.merchant.id})
        .toString();
}

// Looks the id up in the list held by the state, not in the database, so it also shows whether
// that list was refreshed after an add or a rename. The match is exact, so pass the trimmed name.
QString idOf(const DelegatesState& state, const QString& username)
{
    for (const RowMap& row : *state.delegates())
        if (row.text(QStringLiteral("username")) == username)
            return row.text(QStringLiteral("id"));
    // No such name in the list gives an empty id.
    return {};
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class DelegatesStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        const QString added = QStringLiteral("✅ تم إضافة المندوب بنجاح");
        const QString tooShort = QStringLiteral("اسم المستخدم يجب أن لا يقل عن 4 أحرف");
        const QString latinOnly = QStringLiteral("اسم المستخدم يجب أن يكون باللغة الإنجليزية فقط");
        QTest::newRow("four Latin letters") << "sami"
                                            << "pass1234" << Outcome::Done << added;
        QTest::newRow("three letters") << "sam"
                                       << "pass1234" << Outcome::Refused << tooShort;
        // Seven characters as typed but three once trimmed, so the length must be measured after
        // trimming.
        QTest::newRow("blanks do not count") << "  sam  "
                                             << "pass1234" << Outcome::Refused << tooShort;
        QTest::newRow("trimmed to four") << "  sami "
                                         << " pass1234 " << Outcome::Done << added;
        QTest::newRow("letters and digits") << "rami2025"
                                            << "pass1234" << Outcome::Done << added;
        // Five characters, so the length rule is met and only the script rule can refuse it.
        QTest::newRow("an Arabic letter") << "samiع"
                                          << "pass1234" << Outcome::Refused << latinOnly;
        // Unicode counts this character as a digit, so a check built on QChar::isDigit would let
        // it through; only 0 to 9 may pass.
        QTest::newRow("an Arabic-Indic digit") << "sami٣"
                                               << "pass1234" << Outcome::Refused << latinOnly;
        // A password made of blanks alone counts as an empty field.
        QTest::newRow("no password") << "sami"
                                     << "   " << Outcome::Refused << "الرجاء ملء جميع الحقول";
        QTest::newRow("no name") << ""
                                 << "pass1234" << Outcome::Refused << "الرجاء ملء جميع الحقول";
        QTest::newRow("the merchant's own name twice")
            << "taken"
            << "pass1234" << Outcome::Refused << "⚠️ اسم المستخدم مستخدم مسبقًا";
        // Names are unique per merchant, not across the store: the same name under the other
        // merchant must not block this add.
        QTest::newRow("another merchant's name") << "elsewhere"
                                                 << "pass1234" << Outcome::Done << added;
    }
    void addChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        test::MerchantStore s;
        // A second merchant owns "elsewhere". The session is then handed back to the first
        // merchant, since the state under test has to act for s.merchant.
        const QString other = test::signUpMerchant(s.store.client(), QStringLiteral("7801234567")).id;
        test::addDelegate(s.store.client(), other, QStringLiteral("elsewhere"), true);
        (void)test::run(s.store.client().auth().signOut());
        QVERIFY(s.store.signIn(QStringLiteral("7701234567"), s.merchant.password));
        // Seeded before the state exists. It is the clash for the "taken" row and the one delegate
        // already there in the count below.
        test::addDelegate(s.store.client(), s.merchant.id, QStringLiteral("taken"), true);

        DelegatesState state(s.fx.context);
        const auto notices = test::noticesOf(&state);
        QCOMPARE(test::run(state.addDelegate(username, password)), outcome);
        // Exactly one notice per attempt, on success as well as on refusal.
        QCOMPARE(*notices, QStringList({message}));
        const qint64 own =
            test::scalar(s.store.client().database(),
                         QStringLiteral("SELECT count(*) FROM delegates WHERE user_id = ?"), {s.merchant.id})
                .toLongLong();
        // "taken" alone makes 1 and a successful add makes 2, so a refused add is shown to have
        // written nothing.
        QCOMPARE(own, outcome == Outcome::Done ? 2 : 1);
        QVERIFY(!state.busy());
        if (outcome != Outcome::Done)
            return;
        const QString name = username.trimmed();
        const QString digest = storedPassword(s, name);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(digest).hasMatch());
        // The expected digest is taken from the password argument just as the row gives it, so for
        // "trimmed to four" that is the text with its blanks.
        QCOMPARE(digest, passwordDigest(password));
        // The list the manager shows: newest first, never the digest.
        QCOMPARE(state.delegates()->first().text(QStringLiteral("username")), name);
        // The "elsewhere" row gives the user_id check its weight: the other merchant's delegate of
        // that name must not appear in this list.
        for (const RowMap& row : *state.delegates()) {
            QVERIFY(!row.contains(QStringLiteral("password")));
            QCOMPARE(row.text(QStringLiteral("user_id")), s.merchant.id);
        }
    }

    void editChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("another delegate's name")
            << "rami"
            << "" << Outcome::Refused << "⚠️ اسم المستخدم مستخدم مسبقًا";
        // The duplicate check must leave out the delegate being edited, or keeping the name while
        // changing the password would be refused.
        QTest::newRow("its own name, a new password") << "sami"
                                                      << "newpass9" << Outcome::Done << "";
        // An empty password is allowed in an edit and means that the stored one stays, unlike in
        // an add, where it is refused.
        QTest::newRow("a new name only") << " samir "
                                         << "" << Outcome::Done << "";
        QTest::newRow("too short") << "sam"
                                   << "" << Outcome::Refused << "اسم المستخدم يجب أن لا يقل عن 4 أحرف";
        // Four Arabic letters, long enough to pass the length rule, so the refusal comes from the
        // script rule.
        QTest::newRow("Arabic") << "سامي"
                                << "" << Outcome::Refused << "اسم المستخدم يجب أن يكون باللغة الإنجليزية فقط";
        QTest::newRow("empty") << "  "
                               << "x" << Outcome::Refused << "الرجاء ملء جميع الحقول";
    }
    void editChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        test::MerchantStore s;
        DelegatesState state(s.fx.context);
        QCOMPARE(test::run(state.addDelegate(QStringLiteral("sami"), QStringLiteral("pass1234"))),
                 Outcome::Done);
        QCOMPARE(test::run(state.addDelegate(QStringLiteral("rami"), QStringLiteral("pass5678"))),
                 Outcome::Done);
        const QString id = idOf(state, QStringLiteral("sami"));
        const QString before = storedPassword(s, QStringLiteral("sami"));
        // Attached only now, because the two adds above emit success notices of their own.
        const auto notices = test::noticesOf(&state);

        QCOMPARE(test::run(state.updateDelegate(id, username, password)), outcome);
        // value(0) yields an empty string when nothing was emitted, which matches the empty
        // message of the successful rows; first() on an empty list would not be allowed.
        QCOMPARE(notices->value(0), message);
        const QString name = test::scalar(s.store.client().database(),
                                          QStringLiteral("SELECT username FROM delegates WHERE id = ?"), {id})
                                 .toString();
        const QString digest =
            test::scalar(s.store.client().database(),
                         QStringLiteral("SELECT password FROM delegates WHERE id = ?"), {id})
                .toString();
        if (outcome == Outcome::Refused) {
            QCOMPARE(name, QStringLiteral("sami"));
            // A refused edit must leave the row whole: neither the name nor the digest may change,
            // even where a password was typed, as in the "empty" row.
            QCOMPARE(digest, before);
            return;
        }
        QCOMPARE(name, username.trimmed());
        // The list in the state must carry the new name under the same id, so an edit renames the
        // row and does not replace it.
        QCOMPARE(idOf(state, name), id);
        QCOMPARE(digest, password.isEmpty() ? before : passwordDigest(password));
    }

    void deletion()
    {
        test::MerchantStore s;
        BackendClient& client = s.store.client();
        const QString uid = s.merchant.id;
        DelegatesState state(s.fx.context);
        QCOMPARE(test::run(state.addDelegate(QStringLiteral("collector"), QStringLiteral("pass1234"))),
                 Outcome::Done);
        QCOMPARE(test::run(state.addDelegate(QStringLiteral("spare"), QStringLiteral("pass1234"))),
                 Outcome::Done);
        const QString collector = idOf(state, QStringLiteral("collector"));
        const QString customer = test::addCustomer(client, uid);
        const QString contract = test::addContract(client, uid, customer, 100000);
        // A payment of 10000 on the 100000 contract leaves 90000. Adding p_delegate_id ties it to
        // the collector, and that tie is what blocks the deletion below.
        QVariantMap taken = test::paymentParams(uid, contract, customer, QVariant(), 10000, 90000);
        taken.insert(QStringLiteral("p_delegate_id"), collector);
        test::must(test::run(client.rpc(QStringLiteral("save_payment_delegate"), taken)),
                   "delegate's payment");

        const auto notices = test::noticesOf(&state);
        QCOMPARE(test::run(state.deleteDelegate(collector)), Outcome::Refused);
        QCOMPARE(*notices, QStringList({"لا يمكن حذف هذا المندوب لأنه مرتبط بعمليات تسديد"}));
        QCOMPARE(state.delegates()->size(), 2);
        // The store itself keeps a delegate its payments name, whoever asks.
        Result<RowList> direct = test::run(
            client.from(QStringLiteral("delegates")).remove().eq(QStringLiteral("id"), collector).execute());
        QVERIFY(!direct.ok());
        // 23503 is PostgreSQL's code for a foreign key violation, so the store's own constraint
        // refuses here, independently of the check in DelegatesState.
        QCOMPARE(direct.error().code, QStringLiteral("23503"));

        // The delegate without payments can still be deleted, which shows that the refusal depends
        // on the payments of the one delegate.
        QCOMPARE(test::run(state.deleteDelegate(idOf(state, QStringLiteral("spare")))), Outcome::Done);
        QCOMPARE(state.delegates()->size(), 1);
        QCOMPARE(state.delegates()->first().text(QStringLiteral("username")), QStringLiteral("collector"));
    }

    // Added in the manager, the delegate signs in on this device; switched off, it cannot.
    void switchOffEndsTheSignIn()
    {
        test::MerchantStore s;
        DelegatesState state(s.fx.context);
        QCOMPARE(test::run(state.addDelegate(QStringLiteral("collector"), QStringLiteral("pass1234"))),
                 Outcome::Done);
        const QString id = idOf(state, QStringLiteral("collector"));
        app::DelegateLoginState signIn(s.fx.context);
        using SignIn = app::DelegateLoginState::Outcome;
        // The blank before the password is deliberate: it must not keep the delegate from signing
        // in.
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("collector"), QStringLiteral(" pass1234"))),
                 SignIn::SignedIn);
        QCOMPARE(s.store.prefs.text(prefkey::DelegateID), id);
        // A delegate's sign-in leaves these two keys in the preferences. Both are cleared so that
        // the device counts as the merchant's again, and so that the later check on DelegateID can
        // only find a value written by the refused sign-in.
        test::must(s.store.prefs.remove(prefkey::isDelegate), "back to the merchant");
        test::must(s.store.prefs.remove(prefkey::DelegateID), "back to the merchant");
        // The delegate's session took the merchant's place on the device: the merchant signs in again.
        QVERIFY(test::run(s.store.client().auth().signInWithPassword(s.merchant.email, s.merchant.password))
                    .ok());

        QList<Notice> shown;
        // Switching has a signal of its own that carries a whole Notice. Sender and receiver share
        // a thread, so the list is already filled when the call returns.
        connect(&state, &DelegatesState::switchNotice, &state,
                [&shown](const Notice& n) { shown.append(n); });
        QCOMPARE(test::run(state.setDelegateActive(id, false)), Outcome::Done);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text(), QStringLiteral("⛔ تم تعطيل المندوب"));
        QCOMPARE(state.delegates()->first().value(QStringLiteral("isactive")).toBool(), false);
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("collector"), QStringLiteral("pass1234"))),
                 SignIn::Refused);
        QVERIFY(!s.store.prefs.contains(prefkey::DelegateID));

        QCOMPARE(test::run(state.setDelegateActive(id, true)), Outcome::Done);
        QCOMPARE(shown.last().text(), QStringLiteral("✅ تم تفعيل المندوب"));
        // The same name and password work again, so the earlier refusal came from the switch and
        // not from the credentials.
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("collector"), QStringLiteral("pass1234"))),
                 SignIn::SignedIn);
    }

    // The store keeps the password as its digest only and never hands it out.
    void storeKeepsOnlyTheDigest()
    {
        test::MerchantStore s;
        BackendClient& client = s.store.client();
        RowMap plain{{"user_id", s.merchant.id},
                     {"username", QStringLiteral("typed")},
                     {"password", QStringLiteral("pass1234")}};
        Result<RowList> refused = test::run(client.from(QStringLiteral("delegates")).insert(plain).execute());
        QVERIFY(!refused.ok());
        // 23514 is PostgreSQL's code for a check constraint violation: the table itself rejects a
        // password that is not in digest form.
        QCOMPARE(refused.error().code, QStringLiteral("23514"));
        test::addDelegate(client, s.merchant.id, QStringLiteral("collector"), true);
        // Naming the password column makes the whole query fail, while the select without columns
        // below succeeds and simply leaves it out.
        QVERIFY(
            !test::run(client.from(QStringLiteral("delegates")).select(QStringLiteral("password")).execute())
                 .ok());
        const RowList all =
            test::must(test::run(client.from(QStringLiteral("delegates")).select().execute()), "list");
        // One row only: the refused insert of "typed" left nothing behind.
        QCOMPARE(all.size(), 1);
        QVERIFY(!all.first().contains(QStringLiteral("password")));
    }

    void failuresLeaveEverythingAsItWas()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        fx.backend.tables[QStringLiteral("delegates")] << RowMap{{"id", QStringLiteral("7")},
                                                                 {"user_id", uid},
                                                                 {"username", QStringLiteral("collector")},
                                                                 {"isactive", true}};
        DelegatesState state(fx.context);
        test::run(state.loadDelegates());
        // The state has to list its columns by name, without the password, because the store turns
        // down a query that asks for it.
        QCOMPARE(fx.backend.queriesOn(QStringLiteral("delegates")).first().columns,
                 QStringLiteral("id, user_id, username, isactive, created_at"));
        // Makes the next update on delegates fail. The list was loaded before this, so there is an
        // active delegate in memory whose flag must still read true afterwards.
        fx.backend.failNext.insert(QStringLiteral("delegates:update"),
                                   Error{QStringLiteral("network"), {}, {}});
        const auto notices = test::noticesOf(&state);
        QCOMPARE(test::run(state.setDelegateActive(QStringLiteral("7"), false)), Outcome::Failed);
        QCOMPARE(*notices, QStringList({"❌ تعذر تغيير حالة المندوب، حاول مرة أخرى"}));
        QVERIFY(state.delegates()->first().value(QStringLiteral("isactive")).toBool());
        // The busy flag must be released on failure too, or further actions would be ignored.
        QVERIFY(!state.busy());
    }

    void secondPressWhileBusyDoesNothing()
    {
        test::MerchantStore s;
        DelegatesState state(s.fx.context);
        // Started but not yet awaited, so the second add meets it under way. If the first is still
        // busy the second is ignored; if it has already finished, the name is taken and the second
        // is refused. Either way a single row remains.
        auto first = state.addDelegate(QStringLiteral("collector"), QStringLiteral("pass1234"));
        QCOMPARE(test::run(state.addDelegate(QStringLiteral("collector"), QStringLiteral("pass1234"))),
                 state.busy() ? Outcome::Ignored : Outcome::Refused);
        QCOMPARE(test::run(std::move(first)), Outcome::Done);
        QCOMPARE(state.delegates()->size(), 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DelegatesStateTest)
#include "DelegatesStateTest.moc"
