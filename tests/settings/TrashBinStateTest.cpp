// The deleted-items bins: every archived row however many (a hosted store answers at most a
// thousand rows to one request), newest deletion first, and their dates and amounts as shown.
#include "settings/TrashBinState.h"

#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"

#include <QTest>

using namespace velto;
using namespace velto::settings;

// Checks the logic behind the bins without any widgets, against a fake backend whose replies and
// failures the tests choose. Two table-driven tests cover the plain functions that turn a stored
// date or amount into text. The others load a TrashBinState and look at its result, its rows, the
// notices it raises and the queries it sent. The merchant's id comes from the preferences, so it
// must be stored there before load() is called.
class TrashBinStateTest : public QObject
{
    Q_OBJECT
private slots:
    void dateRule_data()
    {
        // A QVariant column lets the same test take text and a missing value.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("shown");
        // Deleted at 01:30 in Baghdad: that Baghdad day, though it is still the day before in UTC.
        QTest::newRow("zoned, Baghdad") << QVariant(QStringLiteral("2024-03-05T01:30:00+03:00"))
                                        << QStringLiteral("Asia/Baghdad") << QStringLiteral("2024-03-05");
        // The same moment as the row above: 01:30 at +03:00 is 22:30 UTC on the 4th, so a device
        // on UTC shows the earlier day.
        QTest::newRow("zoned, UTC device") << QVariant(QStringLiteral("2024-03-05T01:30:00+03:00"))
                                           << QStringLiteral("UTC") << QStringLiteral("2024-03-04");
        // The reverse case: 22:30 UTC plus three hours is 01:30 on the 5th in Baghdad.
        QTest::newRow("UTC moment") << QVariant(QStringLiteral("2024-03-04T22:30:00.000Z"))
                                    << QStringLiteral("Asia/Baghdad") << QStringLiteral("2024-03-05");
        // A time without a zone keeps its written day. Read as UTC, 23:59 would become 02:59 on
        // the 6th in Baghdad.
        QTest::newRow("no zone") << QVariant(QStringLiteral("2024-03-05T23:59:00"))
                                 << QStringLiteral("Asia/Baghdad") << QStringLiteral("2024-03-05");
        QTest::newRow("date only") << QVariant(QStringLiteral("2024-03-05")) << QStringLiteral("UTC")
                                   << QStringLiteral("2024-03-05");
        QTest::newRow("missing") << QVariant() << QStringLiteral("UTC") << QStringLiteral("---");
        QTest::newRow("unreadable") << QVariant(QStringLiteral("أمس")) << QStringLiteral("UTC")
                                    << QStringLiteral("---");
    }
    void dateRule()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, zone);
        QFETCH(QString, shown);
        // The zone is passed in explicitly, so the result does not depend on the machine running
        // the test.
        QCOMPARE(trashDateText(value, QTimeZone(zone.toUtf8())), shown);
    }

    void amounts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal") << QVariant(1234.5) << QStringLiteral("1,234.50");
        QTest::newRow("whole") << QVariant(250000) << QStringLiteral("250,000.00");
        // Numbers that arrive as text are parsed and formatted like any other; a missing or
        // unreadable amount becomes 0.00 and is not an error.
        QTest::newRow("number text") << QVariant(QStringLiteral("75000")) << QStringLiteral("75,000.00");
        QTest::newRow("missing") << QVariant() << QStringLiteral("0.00");
        QTest::newRow("not a number") << QVariant(QStringLiteral("خمسة")) << QStringLiteral("0.00");
    }
    void amounts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QCOMPARE(trashAmountText(value), shown);
    }

    // 2,500 archived payments through a backend that answers at most 1,000 rows: all of them, in
    // the order asked, the merchant's only.
    void wholeBinThroughCappedBackend()
    {
        test::FakeContext fx;
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")).ok());
        RowList archive;
        // The ids follow the index while the deletion dates are all equal, so a lost, repeated or
        // misplaced page shows up in the ids.
        for (int i = 0; i < 2500; ++i)
            archive.append(RowMap{{"id", QString::number(i)},
                                  {"user_id", QStringLiteral("m1")},
                                  {"amount_paid", i},
                                  {"date_delete", QStringLiteral("2025-07-15T10:00:00")}});
        // Answers each query with a slice of the archive, never more than 1,000 rows even if the
        // limit is higher. The filters and the order are ignored here, which is why they are
        // checked on the recorded queries below.
        fx.backend.intercept = [archive](const Query& q) -> std::optional<Result<RowList>> {
            const qint64 from = q.offset.value_or(0);
            return Result<RowList>(archive.mid(from, std::min<qint64>(1000, q.limit.value_or(1000))));
        };
        TrashBinState state(fx.context, TrashBin::Payments);
        QVERIFY(test::run(state.load()));
        QCOMPARE(state.rows().size(), 2500);
        QCOMPARE(state.rows().last().text(QStringLiteral("id")), QStringLiteral("2499"));
        const QList<Query> asked = fx.backend.queriesOn(QStringLiteral("payments_delete"));
        // The pages begin at 0, 1000 and 2000. The third holds only 500 rows, and that short page
        // ends the reading without a fourth request.
        QCOMPARE(asked.size(), 3);
        // Every page has to repeat the order and the merchant filter; a page that dropped either
        // could return other rows or overlap its neighbours.
        for (const Query& q : asked) {
            QCOMPARE(q.order.first().column, QStringLiteral("date_delete"));
            QCOMPARE(q.order.first().direction, SortOrder::Desc);
            QCOMPARE(q.filters.first().column, QStringLiteral("user_id"));
            QCOMPARE(q.filters.first().value.toString(), QStringLiteral("m1"));
        }
    }

    // Without a merchant the payments bin says so and opens nothing; the contracts bin asks with an
    // empty id (and so lists nothing). A failed read opens nothing and says nothing.
    void withoutMerchantOrOnFailure()
    {
        test::FakeContext fx;
        TrashBinState payments(fx.context, TrashBin::Payments);
        // Attached before load(), so that a notice raised during the call is caught.
        const auto notices = test::noticesOf(&payments);
        QVERIFY(!test::run(payments.load()));
        QCOMPARE(*notices, QStringList{QStringLiteral("User ID غير متوفر")});
        QVERIFY(fx.backend.queriesOn(QStringLiteral("payments_delete")).isEmpty());

        // Unlike the payments bin, this one reports success without a merchant and simply has no
        // rows.
        TrashBinState contracts(fx.context, TrashBin::Installments);
        QVERIFY(test::run(contracts.load()));
        QVERIFY(contracts.rows().isEmpty());
        QCOMPARE(contracts.title(), QStringLiteral("سلة مهملات الأقساط"));

        // The key joins the table and the operation, so only a select on this table fails.
        fx.backend.failNext.insert(QStringLiteral("installments_delete:select"),
                                   Error::of(errc::Network, QStringLiteral("offline")));
        // A new list started after the first load, so it holds only what the failing one says.
        const auto silent = test::noticesOf(&contracts);
        QVERIFY(!test::run(contracts.load()));
        QVERIFY(silent->isEmpty());
    }
};

// No widget is created here, so the test runs without a GUI application and needs no display.
QTEST_GUILESS_MAIN(TrashBinStateTest)
#include "TrashBinStateTest.moc"
