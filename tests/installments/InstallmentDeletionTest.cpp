// What the merchant is told after a deletion, over the embedded store: the store's answer from
// its stored row becomes one of the outcomes in Arabic, a store failure never shows the store's
// own English text, and without a signed-in merchant nothing is asked and nothing is said.
#include "installments/contracts/InstallmentDeletion.h"

#include "backend/ErrorCodes.h"
#include "support/DiagCapture.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// The contract the screen still shows, and what the store holds of it by then.
struct Case
{
    // Only the last two words are compared in the test. "finished" sets off no change, so the
    // contract stays as it was added, with 0 to pay.
    QString stored; // "finished", "owes", "deleted elsewhere"
    // When false, only the UserID preference is left out. The store's own session is signed in
    // either way, so the preference alone makes the difference.
    bool signedIn = true;
    DeleteOutcome::Kind kind = DeleteOutcome::Kind::Failed;
    // Left empty where the merchant is to read nothing; the test then demands an empty text and
    // not just any failure.
    QString text;
    bool contractLeft = true;
};

// A call that fails, and what the merchant reads of it.
struct Failure
{
    Error error;
    QString text;
};

const QString kPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret-123");

} // namespace

// Has to follow the unnamed namespace, since the macro belongs at global scope and needs the
// complete type. Without it QFETCH could not carry the struct on every Qt version.
Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Failure)

class InstallmentDeletionTest : public QObject
{
    Q_OBJECT
private slots:
    void theStoresAnswerIsTold_data()
    {
        QTest::addColumn<Case>("c");
        // Designated initialisers have to keep the order of the members. Members not named keep
        // the defaults of Case, here signedIn = true.
        QTest::newRow("finished") << Case{.stored = "finished",
                                          .kind = DeleteOutcome::Kind::Deleted,
                                          .text = QStringLiteral("تم حذف القسط وكل دفعاته بنجاح"),
                                          .contractLeft = false};
        // This text is taken from the same function the program offers for the refusal, so the row
        // checks which answer is chosen, not its wording. The other texts are spelled out and pin
        // the wording too.
        QTest::newRow("paid on the screen, owing in the store")
            << Case{.stored = "owes", .kind = DeleteOutcome::Kind::Refused, .text = remainingRefusalText()};
        QTest::newRow("deleted elsewhere")
            << Case{.stored = "deleted elsewhere",
                    .kind = DeleteOutcome::Kind::Gone,
                    .text = QStringLiteral("هذا القسط محذوف مسبقًا، لم يتغير شيء"),
                    .contractLeft = false};
        QTest::newRow("no merchant on the device")
            << Case{.stored = "finished", .signedIn = false, .kind = DeleteOutcome::Kind::Failed};
    }
    // Arranges the store first and hands over the same paid-off row in all cases, so differing
    // outcomes can only come from what the store holds or from the missing preference.
    void theStoresAnswerIsTold()
    {
        QFETCH(Case, c);
        test::StoreFixture store;
        const QString uid = store.addMerchant(kPhone, kPassword);
        QVERIFY(store.signIn(kPhone, kPassword));
        if (c.signedIn)
            test::must(store.prefs.setText(QStringLiteral("UserID"), uid), "store the merchant");
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString customer = test::addCustomer(store.client(), uid);
        const QString id = test::addContract(store.client(), uid, customer, 0);
        local::Database& db = store.client().database();
        // Written straight to the database after the contract was added, as another device would
        // have left it. The screen's row still says 0 while the store says 5000, and the store's
        // figure has to win.
        if (c.stored == QLatin1String("owes"))
            test::must(
                db.run(QStringLiteral("UPDATE installments SET remaining_amount = 5000 WHERE id = ?"), {id}),
                "a payment taken back elsewhere");
        if (c.stored == QLatin1String("deleted elsewhere"))
            test::must(db.run(QStringLiteral("DELETE FROM installments WHERE id = ?"), {id}),
                       "delete elsewhere");
        // The row as the screen loaded it, finished.
        const RowMap row{{"id", id},
                         {"remaining_amount", 0},
                         {"item_type", QStringLiteral("ثلاجة")},
                         {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي")}})}};

        const DeleteOutcome outcome = test::run(deleteInstallmentWithArchive(fx.context, row));

        QCOMPARE(outcome.kind, c.kind);
        QCOMPARE(outcome.text, c.text);
        QCOMPARE(
            test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM installments WHERE id = ?"), {id}).toInt(),
            c.contractLeft ? 1 : 0);
        // The archive gains a row only when this call deletes. The plain DELETE used for "deleted
        // elsewhere" archives nothing, so that case expects 0 contracts and 0 archive rows.
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM installments_delete")).toInt(),
                 c.kind == DeleteOutcome::Kind::Deleted ? 1 : 0);
    }

    // A failing call tells the merchant in Arabic; the store's own words go to the log only.
    void aFailureIsToldInArabic_data()
    {
        // Network and Unauthorized have wordings of their own; the unique violation stands for the
        // remaining codes, which share one general sentence.
        QTest::addColumn<Failure>("f");
        QTest::newRow("no connection")
            << Failure{Error::of(errc::Network, QStringLiteral("connection refused")),
                       QStringLiteral("فشل في حذف القسط: لا يوجد اتصال بالإنترنت")};
        QTest::newRow("session ended")
            << Failure{Error::of(errc::Unauthorized, QStringLiteral("JWT expired")),
                       QStringLiteral("فشل في حذف القسط: المستخدم غير مسجل دخول")};
        QTest::newRow("anything else")
            << Failure{Error::of(errc::UniqueViolation, QStringLiteral("duplicate key value")),
                       QStringLiteral("فشل في حذف القسط: تعذر إتمام العملية، لم يتغير شيء")};
    }
    void aFailureIsToldInArabic()
    {
        QFETCH(Failure, f);
        const auto& [error, text] = f;
        test::FakeContext fx;
        // Without a stored merchant the deletion would stop before calling the store, and the
        // failure prepared next would never be met.
        test::must(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("u1")), "store the merchant");
        // The error is copied into the handler under a new name, because a structured binding
        // cannot be captured directly before C++20. The written return type lets the bare Error
        // turn into a failed Result.
        fx.backend.procedures.insert(QStringLiteral("delete_installment_with_archive"),
                                     [e = error](const QVariantMap&) -> Result<QVariant> { return e; });
        // Has to exist before the deletion runs, or the line it logs would be missed.
        test::DiagCapture diag;

        const DeleteOutcome outcome =
            test::run(deleteInstallmentWithArchive(fx.context, RowMap{{"id", QStringLiteral("c1")}}));

        QCOMPARE(outcome.kind, DeleteOutcome::Kind::Failed);
        QCOMPARE(outcome.text, text);
        // The log line opens with the Arabic prefix and carries the store's message; the exact
        // comparison of outcome.text above shows that message did not reach the merchant.
        QVERIFY(diag.text().startsWith(QStringLiteral("❌ فشل في حذف القسط: ")));
        QVERIFY(diag.text().contains(error.message));
        // One call exactly, so a failed deletion is not tried again by itself. The contract id
        // comes from the row, the merchant id from the preferences.
        QCOMPARE(fx.backend.rpcCalls.size(), 1);
        const QVariantMap params = fx.backend.rpcCalls.first().second;
        QCOMPARE(params.value(QStringLiteral("p_installment_id")).toString(), QStringLiteral("c1"));
        QCOMPARE(params.value(QStringLiteral("p_user_id")).toString(), QStringLiteral("u1"));
    }
};

QTEST_GUILESS_MAIN(InstallmentDeletionTest)
#include "InstallmentDeletionTest.moc"
