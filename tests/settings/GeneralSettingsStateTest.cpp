// The general settings: the working copy read from the merchant's row (or the defaults without
// one), the save that creates or changes that row, the one-payment-per-day rule written at once,
// and the columns the sheet does not know, which it neither shows nor writes.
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

    // The rule is written at once, as an upsert: a merchant without a row gets one, so the switch
    // never shows a rule that nothing stored.
    void limitOneWrittenAtOnceEvenWithoutRow_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::newRow("no row") << false;
        QTest::newRow("row") << true;
    }
    void limitOneWrittenAtOnceEvenWithoutRow()
    {
        QFETCH(bool, withRow);
        StoreMerchant m(withRow);
        test::must(test::run(m.s.store.client().auth().signInWithPassword(m.s.merchant.email,
                                                                          m.s.merchant.password)),
                   "sign in");
        GeneralSettingsState state(m.s.fx.context, m.tab);
        QVERIFY(test::run(state.loadUserSettings()));
        QVERIFY(!state.limitOnePaymentPerDay());
        test::run(state.saveLimitOnePaymentPerDay());
        QVERIFY(state.limitOnePaymentPerDay());
        QVERIFY(!m.tab.limitOneSaving());
        const RowList rows = m.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("limit_one_payment_per_day")), QVariant(true));
        QCOMPARE(rows.first().text(QStringLiteral("user_id")), m.s.merchant.id);
    }

    // A failed write puts the switch back, says why in Arabic and frees the switch again.
    void failedLimitOneWriteReverts()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        SettingsState tab(fx.context);
        GeneralSettingsState state(fx.context, tab);
        QVERIFY(test::run(state.loadUserSettings()));
        fx.backend.failNext.insert(QStringLiteral("user_settings:upsert"),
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

    // A column the sheet does not know (here a text and a flag added to the table later) is not
    // turned into a switch and not sent back by the save, so its value stays as stored; a rule
    // stored as the text "True" shows on and is written back as the boolean.
    void unknownColumnsLeftAlone()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        RowMap& row = fx.backend.tables[kSettings].first();
        row.insert(QStringLiteral("id"), QStringLiteral("7"));
        row.insert(QStringLiteral("created_at"), QStringLiteral("2025-07-01T10:00:00+00:00"));
        row.insert(QStringLiteral("no_past_due_date"), QStringLiteral("True"));
        row.insert(QStringLiteral("shop_motto"), QStringLiteral("نبيع بالأقساط"));
        row.insert(QStringLiteral("beta_feature"), true);
        row.insert(QStringLiteral("keep_due_days_value"), QStringLiteral("15"));
        row.insert(QStringLiteral("keep_due_days_enabled"), true);
        SettingsState tab(fx.context);
        GeneralSettingsState state(fx.context, tab);
        QVERIFY(test::run(state.loadUserSettings()));
        QCOMPARE(columnsOf(state.switchValues()), QStringList{QStringLiteral("no_past_due_date")});
        QVERIFY(state.switchValues().first().on);
        QCOMPARE(state.initialDaysText(), QStringLiteral("15"));

        QVERIFY(test::run(state.saveUserSettings(QStringLiteral("15"))));
        const QList<Query> writes = fx.backend.queriesOn(kSettings, QueryKind::Upsert);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().onConflict, QStringLiteral("user_id"));
        const RowMap sent = writes.first().rows.first();
        QCOMPARE(sent.keys(), (QStringList{QStringLiteral("no_past_due_date"), QStringLiteral("user_id"),
                                           QStringLiteral("keep_due_days_enabled"),
                                           QStringLiteral("keep_due_days_value")}));
        QCOMPARE(sent.value(QStringLiteral("no_past_due_date")), QVariant(true));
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
