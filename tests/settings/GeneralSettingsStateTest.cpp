// The general settings: the working copy read from the merchant's row (or the defaults without
// one), the save that creates or changes that row, the one-payment-per-day rule written at once
// into the row, and the further columns of a row, shown and written back as switches.
#include "settings/GeneralSettingsState.h"

#include "backend/BackendClient.h"
#include "settings/SettingsState.h"
#include "support/MerchantStore.h"

#include <QTest>

using namespace velto;
using namespace velto::settings;

namespace {

const QString kSettings = QStringLiteral("user_settings");

QStringList columnsOf(const QList<GeneralSettingsState::Switch>& switches)
{
    QStringList columns;
    for (const auto& s : switches)
        columns.append(s.column);
    return columns;
}

// A merchant on the embedded store, with or without a settings row.
struct StoreMerchant
{
    test::MerchantStore s;
    SettingsState tab{s.fx.context};

    explicit StoreMerchant(bool withRow)
    {
        if (!withRow)
            test::must(test::run(s.store.client()
                                     .from(kSettings)
                                     .remove()
                                     .eq(QStringLiteral("user_id"), s.merchant.id)
                                     .execute()),
                       "drop the row");
    }
    RowList rows()
    {
        return test::must(test::run(s.store.client().from(kSettings).select(QStringLiteral("*")).execute()),
                          "read the rows");
    }
};

} // namespace

class GeneralSettingsStateTest : public QObject
{
    Q_OBJECT
private slots:
    // Without a row the sheet shows the seven switches off; the save creates the row (it never
    // reports a save that wrote nothing), and a second save changes the same row.
    void saveCreatesThenChangesTheRow()
    {
        StoreMerchant m(false);
        QVERIFY(m.rows().isEmpty());
        GeneralSettingsState state(m.s.fx.context, m.tab);
        QVERIFY(test::run(state.loadUserSettings()));
        QVERIFY(!state.hasStoredRow());
        QCOMPARE(columnsOf(state.switchValues()), GeneralSettingsState::switchColumns());
        for (const auto& s : state.switchValues())
            QVERIFY(!s.on);
        QCOMPARE(state.initialDaysText(), QString());

        state.flipSwitch(QStringLiteral("no_zero_amount"));
        state.setKeepDueDaysEnabled(true);
        const auto notices = test::noticesOf(&state);
        QVERIFY(test::run(state.saveUserSettings(QStringLiteral(" 30 "))));
        QCOMPARE(*notices, QStringList{QStringLiteral("تم حفظ الإعدادات بنجاح")});
        RowList rows = m.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("no_zero_amount")), QVariant(true));
        QCOMPARE(rows.first().value(QStringLiteral("keep_due_days_enabled")), QVariant(true));
        QCOMPARE(rows.first().value(QStringLiteral("keep_due_days_value")).toInt(), 30);

        // Read afresh at the next opening; a save with the option off stores 0 days.
        GeneralSettingsState again(m.s.fx.context, m.tab);
        QVERIFY(test::run(again.loadUserSettings()));
        QVERIFY(again.hasStoredRow());
        QCOMPARE(again.initialDaysText(), QStringLiteral("30"));
        again.setKeepDueDaysEnabled(false);
        again.flipSwitch(QStringLiteral("hide_total_debts"));
        QVERIFY(test::run(again.saveUserSettings(QStringLiteral("30"))));
        rows = m.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("no_zero_amount")), QVariant(true));
        QCOMPARE(rows.first().value(QStringLiteral("hide_total_debts")), QVariant(true));
        QCOMPARE(rows.first().value(QStringLiteral("keep_due_days_value")).toInt(), 0);
    }

    void daysFieldRule_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: saved
        QTest::addColumn<int>("stored");
        QTest::newRow("empty") << true << QStringLiteral("  ")
                               << QStringLiteral("رجاءً اكتب عدد الأيام أو عطّل الخيار.") << -1;
        QTest::newRow("negative") << true << QStringLiteral("-3")
                                  << QStringLiteral("عدد الأيام يجب أن يكون رقمًا صحيحًا صفر أو أكبر.") << -1;
        QTest::newRow("decimal") << true << QStringLiteral("2.5")
                                 << QStringLiteral("عدد الأيام يجب أن يكون رقمًا صحيحًا صفر أو أكبر.") << -1;
        QTest::newRow("zero") << true << QStringLiteral("0") << QString() << 0;
        QTest::newRow("Arabic-Indic digits") << true << QStringLiteral("٣٠") << QString() << 30;
        QTest::newRow("Eastern Arabic-Indic digits") << true << QStringLiteral("۴۵") << QString() << 45;
        QTest::newRow("off ignores the field") << false << QStringLiteral("abc") << QString() << 0;
    }
    void daysFieldRule()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(int, stored);
        StoreMerchant m(true);
        test::must(test::run(m.s.store.client()
                                 .from(kSettings)
                                 .update(RowMap{{"keep_due_days_value", 12}})
                                 .eq(QStringLiteral("user_id"), m.s.merchant.id)
                                 .execute()),
                   "store 12 days");
        GeneralSettingsState state(m.s.fx.context, m.tab);
        QVERIFY(test::run(state.loadUserSettings()));
        state.setKeepDueDaysEnabled(enabled);
        const auto notices = test::noticesOf(&state);
        const bool saved = test::run(state.saveUserSettings(typed));
        QCOMPARE(saved, refusal.isEmpty());
        const int days = m.rows().first().value(QStringLiteral("keep_due_days_value")).toInt();
        if (refusal.isEmpty()) {
            QCOMPARE(days, stored);
        } else {
            QCOMPARE(*notices, QStringList{refusal});
            QCOMPARE(days, 12); // nothing written
        }
    }

    // The rule is written at once into the merchant's row. Without a row the switch still shows
    // the new value, no row is made and nothing is said.
    void limitOneWrittenAtOnceIntoTheRow_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::newRow("no row") << false;
        QTest::newRow("row") << true;
    }
    void limitOneWrittenAtOnceIntoTheRow()
    {
        QFETCH(bool, withRow);
        StoreMerchant m(withRow);
        test::must(test::run(m.s.store.client().auth().signInWithPassword(m.s.merchant.email,
                                                                          m.s.merchant.password)),
                   "sign in");
        GeneralSettingsState state(m.s.fx.context, m.tab);
        QVERIFY(test::run(state.loadUserSettings()));
        QVERIFY(!state.limitOnePaymentPerDay());
        const auto notices = test::noticesOf(&state);
        test::run(state.saveLimitOnePaymentPerDay());
        QVERIFY(state.limitOnePaymentPerDay());
        QVERIFY(!m.tab.limitOneSaving());
        QVERIFY(notices->isEmpty());
        const RowList rows = m.rows();
        QCOMPARE(rows.size(), withRow ? 1 : 0);
        if (withRow) {
            QCOMPARE(rows.first().value(QStringLiteral("limit_one_payment_per_day")), QVariant(true));
            QCOMPARE(rows.first().text(QStringLiteral("user_id")), m.s.merchant.id);
        }
    }

    // A failed write puts the switch back, says why in Arabic and frees the switch again.
    void failedLimitOneWriteReverts()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        SettingsState tab(fx.context);
        GeneralSettingsState state(fx.context, tab);
        QVERIFY(test::run(state.loadUserSettings()));
        fx.backend.failNext.insert(QStringLiteral("user_settings:update"),
                                   Error::of(errc::Network, QStringLiteral("connection reset")));
        const auto notices = test::noticesOf(&state);
        bool sawSaving = false;
        connect(&tab, &SettingsState::changed, this, [&] { sawSaving = sawSaving || tab.limitOneSaving(); });
        test::run(state.saveLimitOnePaymentPerDay());
        QVERIFY(sawSaving);
        QVERIFY(!tab.limitOneSaving());
        QVERIFY(!state.limitOnePaymentPerDay());
        QCOMPARE(*notices, QStringList{QStringLiteral("❌ فشل حفظ الإعداد: لا يوجد اتصال بالإنترنت")});
    }

    // Every further column of a stored row (here flags added to the table later) is a switch
    // under its column's name, in the row's own order; a flag stored as a text
    // reading "true" in any case shows on, any other value off, and the save writes each back as a
    // boolean. The keys and the three rules with cards of their own are no switch.
    void furtherColumnsAreSwitches()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        RowMap& row = fx.backend.tables[kSettings].first();
        row.insert(QStringLiteral("id"), QStringLiteral("7"));
        row.insert(QStringLiteral("created_at"), QStringLiteral("2025-07-01T10:00:00+00:00"));
        row.insert(QStringLiteral("no_past_due_date"), QStringLiteral("True"));
        row.insert(QStringLiteral("weekly_digest"), QStringLiteral("TRUE"));
        row.insert(QStringLiteral("beta_feature"), true);
        row.insert(QStringLiteral("night_mode"), 1);
        row.insert(QStringLiteral("keep_due_days_value"), QStringLiteral("15"));
        row.insert(QStringLiteral("keep_due_days_enabled"), true);
        SettingsState tab(fx.context);
        GeneralSettingsState state(fx.context, tab);
        QVERIFY(test::run(state.loadUserSettings()));
        const QStringList further = {QStringLiteral("weekly_digest"), QStringLiteral("beta_feature"),
                                     QStringLiteral("night_mode")};
        const QStringList expected = QStringList{QStringLiteral("no_past_due_date")} + further;
        QCOMPARE(columnsOf(state.switchValues()), expected);
        QHash<QString, bool> shown;
        for (const auto& s : state.switchValues())
            shown.insert(s.column, s.on);
        QVERIFY(shown.value(QStringLiteral("no_past_due_date")));
        QVERIFY(shown.value(QStringLiteral("weekly_digest")));
        QVERIFY(shown.value(QStringLiteral("beta_feature")));
        QVERIFY(!shown.value(QStringLiteral("night_mode")));
        for (const QString& column : further)
            QCOMPARE(GeneralSettingsState::switchTitle(column), column);
        QCOMPARE(state.initialDaysText(), QStringLiteral("15"));

        state.flipSwitch(QStringLiteral("night_mode"));
        QVERIFY(test::run(state.saveUserSettings(QStringLiteral("15"))));
        const QList<Query> writes = fx.backend.queriesOn(kSettings, QueryKind::Upsert);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().onConflict, QStringLiteral("user_id"));
        const RowMap sent = writes.first().rows.first();
        const QStringList written =
            expected + QStringList{QStringLiteral("user_id"), QStringLiteral("keep_due_days_enabled"),
                                   QStringLiteral("keep_due_days_value")};
        QCOMPARE(sent.keys(), written);
        QCOMPARE(sent.value(QStringLiteral("no_past_due_date")), QVariant(true));
        QCOMPARE(sent.value(QStringLiteral("weekly_digest")), QVariant(true));
        QCOMPARE(sent.value(QStringLiteral("beta_feature")), QVariant(true));
        QCOMPARE(sent.value(QStringLiteral("night_mode")), QVariant(true));
        QCOMPARE(sent.text(QStringLiteral("user_id")), uid);
        QCOMPARE(sent.value(QStringLiteral("keep_due_days_value")), QVariant(15));
    }

    // A failed upsert keeps the sheet open with "فشل حفظ الإعدادات".
    void failedSaveSaysSo()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        SettingsState tab(fx.context);
        GeneralSettingsState state(fx.context, tab);
        QVERIFY(test::run(state.loadUserSettings()));
        fx.backend.failNext.insert(QStringLiteral("user_settings:upsert"),
                                   Error::of(errc::Internal, QStringLiteral("disk full")));
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.saveUserSettings(QString())));
        QCOMPARE(*notices, QStringList{QStringLiteral("فشل حفظ الإعدادات")});
        QVERIFY(!state.isSaving());
    }

    // Nobody signed in, or a failed read: the sheet does not open.
    void noSheetWithoutMerchantOrRow()
    {
        test::FakeContext fx;
        SettingsState tab(fx.context);
        GeneralSettingsState state(fx.context, tab);
        QVERIFY(!test::run(state.loadUserSettings()));
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        fx.backend.failNext.insert(QStringLiteral("user_settings:select"),
                                   Error::of(errc::Network, QStringLiteral("offline")));
        QVERIFY(!test::run(state.loadUserSettings()));
    }
};

QTEST_GUILESS_MAIN(GeneralSettingsStateTest)
#include "GeneralSettingsStateTest.moc"
