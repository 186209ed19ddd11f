// The store's data a receipt carries: from the device's copy when that copy is whole, else from the
// merchant's print settings row, which then rewrites the copy; nothing from an incomplete row.
#include "receipts/StoreHeader.h"

#include "common/PreferenceKeys.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

struct Store : test::MerchantStore
{

    void clearSettings()
    {
        // The store opens at its first request.
        store.rows(test::StoreFixture::from(QStringLiteral("print_settings")).select(QStringLiteral("id")));
        test::must(store.db.exec(QStringLiteral("DELETE FROM print_settings")), "clear the settings");
    }
    void saveSettings(const RowMap& values)
    {
        clearSettings();
        RowMap row = values;
        row.insert(QStringLiteral("user_id"), merchant.id);
        store.seed(QStringLiteral("print_settings"), row);
    }
    void keep(const QString& key, const QString& value)
    {
        test::must(store.prefs.setText(key, value), "write the copy");
    }
    std::optional<StoreHeader> load(StoreHeaderCopy copy)
    {
        const Result<std::optional<StoreHeader>> header = test::run(loadStoreHeader(fx.context, copy));
        if (!header.ok())
            qFatal("load the header: %s", qPrintable(header.error().toString()));
        return *header;
    }
    std::optional<QString> copied(const QString& key) const { return store.prefs.getText(key).value(); }
};

RowMap completeRow()
{
    return RowMap{{"store_name", QStringLiteral("معرض النور")},
                  {"phone1", QStringLiteral("07701234567")},
                  {"phone2", QVariant()},
                  {"notes", QStringLiteral("البضاعة المباعة لا ترد")},
                  {"report_image_url", QStringLiteral("aGFuZGhlbGQ=")},
                  {"report_image_url_desktop", QStringLiteral("ZGVza3RvcA==")}};
}

struct Incomplete
{
    RowMap changes;
};

} // namespace

Q_DECLARE_METATYPE(Incomplete)

class StoreHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    void aWholeCopyIsUsedWithoutAskingTheStore();
    void anIncompleteCopyIsRewrittenFromACompleteRow();
    void anIncompleteRowGivesNoHeader_data();
    void anIncompleteRowGivesNoHeader();
    void handheldAndDesktopShareTheTextsButNotTheLogo();
    void signedOutOrFailingReadGivesNoHeader();
};

void StoreHeaderTest::aWholeCopyIsUsedWithoutAskingTheStore()
{
    Store s;
    s.keep(prefkey::storeName, QStringLiteral("نسخة الجهاز"));
    s.keep(prefkey::storePhone1, QStringLiteral("07800000000"));
    s.keep(prefkey::storeNotes, QStringLiteral("شكراً"));
    s.keep(prefkey::desktopReceiptLogo, QStringLiteral("bG9nbw=="));
    // The row has changed since the copy was written: the copy still wins.
    s.saveSettings(completeRow());

    const std::optional<StoreHeader> header = s.load(StoreHeaderCopy::Desktop);
    QVERIFY(header);
    QCOMPARE(header->keys(),
             (QStringList{"store_name", "phone1", "phone2", "notes", "report_image_url_desktop"}));
    QCOMPARE(header->text("store_name"), QStringLiteral("نسخة الجهاز"));
    QCOMPARE(header->text("phone1"), QStringLiteral("07800000000"));
    QCOMPARE(header->text("notes"), QStringLiteral("شكراً"));
    QCOMPARE(header->text("report_image_url_desktop"), QStringLiteral("bG9nbw=="));
    // No second phone in the copy: the key is there without a value, and reads as empty.
    QVERIFY(header->value("phone2").isNull());

    // The same copy over a backend that records its requests: none is made.
    test::FakeContext offline;
    for (const QString& key :
         {prefkey::UserID, prefkey::storeName, prefkey::storePhone1, prefkey::storeNotes})
        test::must(offline.prefs.setText(key, s.store.prefs.text(key)), "copy the preferences");
    const Result<std::optional<StoreHeader>> again =
        test::run(loadStoreHeader(offline.context, StoreHeaderCopy::Handheld));
    QVERIFY2(again.ok(), test::why(again));
    QVERIFY(again->has_value());
    QVERIFY(offline.backend.queries.isEmpty());
}

void StoreHeaderTest::anIncompleteCopyIsRewrittenFromACompleteRow()
{
    Store s;
    // A copy without its store note is not enough.
    s.keep(prefkey::storeName, QStringLiteral("اسم قديم"));
    s.keep(prefkey::storePhone1, QStringLiteral("07800000000"));
    s.keep(prefkey::storePhone2, QStringLiteral("07900000000"));
    s.saveSettings(completeRow());

    const std::optional<StoreHeader> header = s.load(StoreHeaderCopy::Desktop);
    QVERIFY(header);
    // The whole row: both logos and the row's own columns come with it.
    QCOMPARE(header->text("store_name"), QStringLiteral("معرض النور"));
    QCOMPARE(header->text("report_image_url"), QStringLiteral("aGFuZGhlbGQ="));
    QCOMPARE(header->text("report_image_url_desktop"), QStringLiteral("ZGVza3RvcA=="));
    QCOMPARE(header->text("user_id"), s.merchant.id);
    QVERIFY(header->contains(QStringLiteral("id")));

    // The copy now holds the row's texts (an absent second phone as empty text) and this screen's
    // logo, and no other logo.
    QCOMPARE(s.copied(prefkey::storeName), QStringLiteral("معرض النور"));
    QCOMPARE(s.copied(prefkey::storePhone1), QStringLiteral("07701234567"));
    QCOMPARE(s.copied(prefkey::storePhone2), QString(""));
    QCOMPARE(s.copied(prefkey::storeNotes), QStringLiteral("البضاعة المباعة لا ترد"));
    QCOMPARE(s.copied(prefkey::desktopReceiptLogo), QStringLiteral("ZGVza3RvcA=="));
    QCOMPARE(s.copied(prefkey::handheldReceiptLogo), std::nullopt);

    // The next opening takes the copy, whatever the row says by then.
    RowMap changed = completeRow();
    changed.insert(QStringLiteral("store_name"), QStringLiteral("اسم جديد"));
    s.saveSettings(changed);
    const std::optional<StoreHeader> next = s.load(StoreHeaderCopy::Desktop);
    QVERIFY(next);
    QCOMPARE(next->text("store_name"), QStringLiteral("معرض النور"));
    QCOMPARE(next->size(), 5);
}

void StoreHeaderTest::anIncompleteRowGivesNoHeader_data()
{
    QTest::addColumn<Incomplete>("c");
    QTest::newRow("empty note") << Incomplete{RowMap{{"notes", QString("")}}};
    QTest::newRow("no note") << Incomplete{RowMap{{"notes", QVariant()}}};
    QTest::newRow("no first phone") << Incomplete{RowMap{{"phone1", QVariant()}}};
    QTest::newRow("empty store name") << Incomplete{RowMap{{"store_name", QString("")}}};
}

void StoreHeaderTest::anIncompleteRowGivesNoHeader()
{
    QFETCH(Incomplete, c);
    Store s;
    s.keep(prefkey::storeName, QStringLiteral("اسم قديم"));
    RowMap row = completeRow();
    for (const QString& key : c.changes.keys())
        row.insert(key, c.changes.value(key));
    s.saveSettings(row);

    // Not even the store name is printed, and the copy stays as it was.
    QCOMPARE(s.load(StoreHeaderCopy::Handheld), std::nullopt);
    QCOMPARE(s.copied(prefkey::storeName), QStringLiteral("اسم قديم"));
    QCOMPARE(s.copied(prefkey::storePhone1), std::nullopt);
    QCOMPARE(s.copied(prefkey::handheldReceiptLogo), std::nullopt);

    // No row at all: the same.
    s.clearSettings();
    QCOMPARE(s.load(StoreHeaderCopy::Handheld), std::nullopt);
}

void StoreHeaderTest::handheldAndDesktopShareTheTextsButNotTheLogo()
{
    Store s;
    s.saveSettings(completeRow());
    // The handheld screen opens first and writes the copy with its own logo.
    const std::optional<StoreHeader> handheld = s.load(StoreHeaderCopy::Handheld);
    QVERIFY(handheld);
    QCOMPARE(s.copied(prefkey::handheldReceiptLogo), QStringLiteral("aGFuZGhlbGQ="));
    QCOMPARE(s.copied(prefkey::desktopReceiptLogo), std::nullopt);

    // The desktop screen finds the four texts whole and takes them, with its own logo key, which
    // the handheld load never wrote.
    const std::optional<StoreHeader> desktop = s.load(StoreHeaderCopy::Desktop);
    QVERIFY(desktop);
    QCOMPARE(desktop->text("store_name"), QStringLiteral("معرض النور"));
    QCOMPARE(desktop->text("phone2"), QString());
    QVERIFY(desktop->contains(QStringLiteral("report_image_url_desktop")));
    QVERIFY(desktop->value("report_image_url_desktop").isNull());
    QVERIFY(!desktop->contains(QStringLiteral("report_image_url")));
}

void StoreHeaderTest::signedOutOrFailingReadGivesNoHeader()
{
    Store s;
    s.saveSettings(completeRow());
    test::must(s.store.prefs.remove(prefkey::UserID), "forget the merchant");
    QCOMPARE(s.load(StoreHeaderCopy::Desktop), std::nullopt);
    QCOMPARE(s.copied(prefkey::storeName), std::nullopt);

    // A read that fails ends with its error, and leaves the copy alone.
    test::FakeContext fx;
    test::must(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")), "store the merchant");
    test::must(fx.prefs.setText(prefkey::storeName, QStringLiteral("اسم قديم")), "write the copy");
    fx.backend.failNext.insert(QStringLiteral("print_settings:select"),
                               test::fakeFailure(QStringLiteral("offline")));
    const Result<std::optional<StoreHeader>> failed =
        test::run(loadStoreHeader(fx.context, StoreHeaderCopy::Desktop));
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().message, QStringLiteral("offline"));
    QCOMPARE(fx.prefs.text(prefkey::storeName), QStringLiteral("اسم قديم"));
}

QTEST_GUILESS_MAIN(StoreHeaderTest)
#include "StoreHeaderTest.moc"
