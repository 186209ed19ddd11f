// The merchant's payment rules as the store hands them over: a rule is on only for the boolean
// true, the day count only as a whole number, and a merchant without a row has no rules at all.
#include "common/UserSettings.h"

#include "support/FakeContext.h"

#include <QTest>

using namespace velto;

// Works upwards from the readers of a single value, through fromRow, to readUserSettings, which
// looks the row up in the backend.
class UserSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void ruleOnlyForTrue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // QVariant::toBool would turn both this text and the number 1 into true, so the rule has
        // to look at the stored type and not convert.
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("number 1") << QVariant(1) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void ruleOnlyForTrue()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        QCOMPARE(settingRuleOn(value), on);
        // The same value fills all three columns, so each field has to agree with settingRuleOn.
        const UserSettings s = UserSettings::fromRow(RowMap{
            {"no_past_due_date", value}, {"limit_one_payment_per_day", value}, {"no_zero_amount", value}});
        QCOMPARE(s.noPastDueDate, on);
        QCOMPARE(s.limitOnePaymentPerDay, on);
        QCOMPARE(s.noZeroAmount, on);
    }

    void dayCount_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("kept"); // with the rule on
        QTest::newRow("integer") << QVariant(10) << 10 << true;
        QTest::newRow("whole-number text") << QVariant(QStringLiteral(" 10 ")) << 10 << true;
        // Not cut down to 10: a fraction makes the value unusable as a whole, and 0 is the answer
        // for that.
        QTest::newRow("decimal") << QVariant(10.5) << 0 << false;
        QTest::newRow("decimal text") << QVariant(QStringLiteral("10.5")) << 0 << false;
        QTest::newRow("no number") << QVariant(QStringLiteral("عشرة")) << 0 << false;
        QTest::newRow("zero") << QVariant(0) << 0 << false;
        // The reader passes -3 through unchanged. It is keepsDueDays that refuses counts below 1,
        // even with the rule switched on.
        QTest::newRow("negative") << QVariant(-3) << -3 << false;
        QTest::newRow("missing") << QVariant() << 0 << false;
    }
    void dayCount()
    {
        QFETCH(QVariant, value);
        QFETCH(int, days);
        QFETCH(bool, kept);
        QCOMPARE(settingWholeNumber(value), days);
        const UserSettings on =
            UserSettings::fromRow(RowMap{{"keep_due_days_enabled", true}, {"keep_due_days_value", value}});
        // Needs both the switch and a positive count: 10 with the switch on is kept, 10 with it
        // off is not.
        QCOMPARE(on.keepsDueDays(), kept);
        const UserSettings off =
            UserSettings::fromRow(RowMap{{"keep_due_days_enabled", false}, {"keep_due_days_value", value}});
        QVERIFY(!off.keepsDueDays());
    }

    void readsTheMerchantsRow()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        // Another merchant's row with a different rule on. If the lookup ignored the id,
        // noZeroAmount could leak into the result checked below.
        fx.backend.tables[QStringLiteral("user_settings")].append(
            RowMap{{"user_id", QStringLiteral("someone-else")}, {"no_zero_amount", true}});
        // Relies on the row of the merchant added above being first in the table, so the other row
        // has to be appended and not prepended.
        fx.backend.tables[QStringLiteral("user_settings")].first().insert(QStringLiteral("no_past_due_date"),
                                                                          true);

        const auto mine = test::run(readUserSettings(fx.backend, uid));
        QVERIFY(mine.ok());
        // Two layers: ok() says that the query worked, has_value() that a row was found.
        QVERIFY(mine->has_value());
        QVERIFY((*mine)->noPastDueDate);
        QVERIFY(!(*mine)->noZeroAmount);
        QCOMPARE((*mine)->row.text(QStringLiteral("user_id")), uid);

        // An unknown merchant is a success with nothing in it, so callers can tell "no rules" from
        // "could not read".
        const auto none = test::run(readUserSettings(fx.backend, QStringLiteral("no-such-merchant")));
        QVERIFY(none.ok());
        QVERIFY(!none->has_value());

        // The id is the one read successfully above, so only the injected failure can explain the
        // error.
        fx.backend.failNext.insert(QStringLiteral("user_settings:select"),
                                   Error::of(QLatin1StringView("500"), QStringLiteral("down")));
        QVERIFY(!test::run(readUserSettings(fx.backend, uid)).ok());
    }
};

QTEST_GUILESS_MAIN(UserSettingsTest)
#include "UserSettingsTest.moc"
