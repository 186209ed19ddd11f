/*
 * Checks how merchants send feedback and read back what they sent earlier, against a fake backend
 * whose tables are plain row lists. Sending goes from the kind and text set on the state, through
 * trimming and the empty check, to one inserted row; loading returns the merchant's own rows. The
 * cases also cover a failing insert, a second press during a send and a device without an
 * identity. Each case that touches the backend builds its own context.
 */
#include "app/account/FeedbackState.h"
#include "support/FakeContext.h"

#include <QTest>

using namespace velto;
using namespace velto::app;
using Outcome = FeedbackState::SendOutcome;

// Needed for `QFETCH(Outcome, ...)`: the enum travels through QVariant between the data function
// and the test.
Q_DECLARE_METATYPE(velto::app::FeedbackState::SendOutcome)

namespace {
const QString kTable = QStringLiteral("User_feedback");
}

class MerchantFeedbackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void status_data()
    {
        QTest::addColumn<QVariant>("isgood");
        QTest::addColumn<QString>("text");
        // An invalid QVariant stands for a null column: nobody has decided yet, which must not be
        // read as a rejection.
        QTest::newRow("null") << QVariant() << "قيد الانتظار ⏳";
        QTest::newRow("true") << QVariant(true) << "تم القبول ✅";
        QTest::newRow("false") << QVariant(false) << "تم الرفض ❌";
        // `QVariant("true").toBool()` would give true, so this row fails if the status is worked
        // out by conversion. Just a real boolean true counts as accepted.
        QTest::newRow("text true is no acceptance") << QVariant(QStringLiteral("true")) << "تم الرفض ❌";
    }
    void status()
    {
        QFETCH(QVariant, isgood);
        QFETCH(QString, text);
        QCOMPARE(feedbackStatus(isgood).text, text);
    }

    void earlierRowsNewestFirstAndOwnOnly()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        // Seeded oldest first, with the newest row belonging to someone else, so neither insertion
        // order nor a missing owner filter can pass the checks below.
        fx.backend.tables[kTable] << RowMap{{"user_id", id},
                                            {"type", "شكوى"},
                                            {"content", "أ"},
                                            {"created_at", "2025-07-01"},
                                            {"isgood", QVariant()}}
                                  << RowMap{{"user_id", id},
                                            {"type", "مقترح"},
                                            {"content", "ب"},
                                            {"created_at", "2025-07-03"},
                                            {"isgood", true}}
                                  << RowMap{{"user_id", "other"},
                                            {"type", "شكوى"},
                                            {"content", "ج"},
                                            {"created_at", "2025-07-04"},
                                            {"isgood", false}};
        FeedbackState state(fx.context);
        test::run(state.loadFeedback());
        QCOMPARE(state.earlierRows().size(), 2);
        // Of the merchant's rows, dated 07-01 and 07-03, the later one with content `ب` has to
        // come first.
        QCOMPARE(state.earlierRows().first().text(QStringLiteral("content")), QStringLiteral("ب"));
        QCOMPARE(fx.backend.queriesOn(kTable).size(), 1);
    }

    void send_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failInsert");
        QTest::addColumn<Outcome>("outcome");
        // The blanks around the text are there for the trimming check on the stored content.
        QTest::newRow("complaint") << kFeedbackComplaint << "  التطبيق بطيء  " << false << Outcome::Sent;
        QTest::newRow("suggestion") << kFeedbackSuggestion << "أضيفوا تقريراً" << false << Outcome::Sent;
        // Not an empty string, yet the outcome is `Empty`: the check looks at the trimmed text.
        QTest::newRow("blanks only") << kFeedbackComplaint << "   " << false << Outcome::Empty;
        QTest::newRow("insert fails") << kFeedbackComplaint << "نص" << true << Outcome::Failed;
    }
    void send()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, failInsert);
        QFETCH(Outcome, outcome);
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        // Queues one error under the key `User_feedback:insert`, so the insert is what fails.
        if (failInsert)
            fx.backend.failNext.insert(kTable + QStringLiteral(":insert"),
                                       Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
        FeedbackState state(fx.context);
        const auto notices = test::noticesOf(&state);
        // The state takes the enum, while `kind` holds the text expected in the `type` column; the
        // comparison below thus checks the mapping between them.
        state.setKind(kind == kFeedbackComplaint ? FeedbackKind::Complaint : FeedbackKind::Suggestion);
        state.setText(text);
        QCOMPARE(test::run(state.sendFeedback()), outcome);
        // The flag must drop on every path, failed insert included, or the next press would be
        // answered with `Busy`.
        QVERIFY(!state.sending());
        const RowList& rows = fx.backend.tables[kTable];
        // A table nobody wrote to reads as an empty list, so 0 also covers the rows that stop
        // before the insert.
        QCOMPARE(rows.size(), outcome == Outcome::Sent ? 1 : 0);
        if (outcome == Outcome::Sent) {
            QCOMPARE(rows.first().text(QStringLiteral("user_id")), id);
            QCOMPARE(rows.first().text(QStringLiteral("type")), kind);
            QCOMPARE(rows.first().text(QStringLiteral("content")), text.trimmed());
        }
        if (outcome == Outcome::Empty)
            QCOMPARE(notices->value(0), QStringLiteral("يرجى كتابة محتوى الشكوى أو المقترح"));
    }

    // One press, one row.
    void secondPressWhileSendingIsIgnored()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        FeedbackState state(fx.context);
        state.setText(QStringLiteral("نص"));
        // Left unfinished on purpose: the next call has to meet a send in progress.
        auto first = state.sendFeedback();
        QCOMPARE(test::run(state.sendFeedback()), Outcome::Busy);
        // Finishing the first send afterwards shows that the ignored press did not cancel it.
        QCOMPARE(test::run(std::move(first)), Outcome::Sent);
        QCOMPARE(fx.backend.tables[kTable].size(), 1);
    }

    // With no merchant added, the device has no owner to file the feedback under, so the send
    // stops with `NoIdentity`.
    void noIdentitySendsNothing()
    {
        test::FakeContext fx;
        FeedbackState state(fx.context);
        state.setText(QStringLiteral("نص"));
        QCOMPARE(test::run(state.sendFeedback()), Outcome::NoIdentity);
        // Loading without an identity must also stay silent, since a query without an owner has no
        // rows of its own to ask for.
        test::run(state.loadFeedback());
        QVERIFY(fx.backend.queries.isEmpty());
    }
};

// The `.moc` include after this is required because the `Q_OBJECT` class is defined in a source
// file rather than a header.
QTEST_GUILESS_MAIN(MerchantFeedbackTest)
#include "MerchantFeedbackTest.moc"
