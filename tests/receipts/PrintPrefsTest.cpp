// The receipt printer a screen keeps: the name stored in the merchant's desktop preferences matched
// against the machine's printers, the paper it names, and a lookup that never keeps a printer or a
// paper of an earlier lookup. Over a real store, so another merchant's row stays out of reach.
#include "receipts/PrintPrefs.h"

#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

struct Match
{
    QStringList printers;
    QString deviceName;
    std::optional<QString> found;
};

const QStringList machinePrinters{QStringLiteral("Microsoft Print to PDF"), QStringLiteral("XP-58 (copy 1)"),
                                  QStringLiteral("XP-58"), QStringLiteral("EPSON TM-T20")};

} // namespace

Q_DECLARE_METATYPE(Match)

class PrintPrefsTest : public QObject
{
    Q_OBJECT

private slots:
    void findsThePrinter_data();
    void findsThePrinter();
    void readsThePaperAndPrinterOfTheWindowsRow();
    void everyLookupStartsAfresh();
    void anotherMerchantsRowIsNotRead();
};

void PrintPrefsTest::findsThePrinter_data()
{
    QTest::addColumn<Match>("m");
    // An exact name wins over an earlier printer that merely contains it.
    QTest::newRow("exact before contains")
        << Match{machinePrinters, QStringLiteral("XP-58"), QStringLiteral("XP-58")};
    QTest::newRow("trimmed") << Match{machinePrinters, QStringLiteral("  EPSON TM-T20 "),
                                      QStringLiteral("EPSON TM-T20")};
    QTest::newRow("contains, any case")
        << Match{machinePrinters, QStringLiteral("tm-t20"), QStringLiteral("EPSON TM-T20")};
    QTest::newRow("first that contains")
        << Match{machinePrinters, QStringLiteral("xp"), QStringLiteral("XP-58 (copy 1)")};
    QTest::newRow("no such printer") << Match{machinePrinters, QStringLiteral("Zebra"), std::nullopt};
    QTest::newRow("blank name") << Match{machinePrinters, QStringLiteral("  "), std::nullopt};
    QTest::newRow("machine without printers") << Match{{}, QStringLiteral("XP-58"), std::nullopt};
}

void PrintPrefsTest::findsThePrinter()
{
    QFETCH(Match, m);
    QCOMPARE(findPrinter(m.printers, m.deviceName), m.found);
}

namespace {

struct Shop
{
    test::StoreFixture store;
    test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};

    Shop() { test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant"); }

    void savePrefs(const QString& userId, const QString& platform, const QVariant& paper,
                   const QVariant& device)
    {
        store.seed(QStringLiteral("user_print_prefs"), RowMap{{"user_id", userId},
                                                              {"platform", platform},
                                                              {"method", QStringLiteral("usb")},
                                                              {"paper", paper},
                                                              {"device_name", device}});
    }
    void clearPrefs()
    {
        test::must(store.db.exec(QStringLiteral("DELETE FROM user_print_prefs")), "clear the preferences");
    }
};

} // namespace

void PrintPrefsTest::readsThePaperAndPrinterOfTheWindowsRow()
{
    Shop shop;
    PrintPrefs prefs;
    // Nothing stored: the starting paper, no printer.
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.paper(), QStringLiteral("roll_80"));
    QCOMPARE(prefs.printer(), std::nullopt);

    // The phone's row is not the desktop's.
    shop.savePrefs(shop.merchant.id, QStringLiteral("android"), QStringLiteral("a5"),
                   QStringLiteral("XP-58"));
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.printer(), std::nullopt);

    // A desktop row without a paper prints on the 58 mm roll.
    shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), QVariant(), QStringLiteral("epson"));
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.paper(), QStringLiteral("roll_58"));
    QCOMPARE(prefs.printer(), QStringLiteral("EPSON TM-T20"));
}

void PrintPrefsTest::everyLookupStartsAfresh()
{
    Shop shop;
    // The screen's state keeps one for all its receipts.
    QObject screenState;
    PrintPrefs& prefs = PrintPrefs::heldBy(screenState);
    QCOMPARE(&PrintPrefs::heldBy(screenState), &prefs);
    shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), QStringLiteral("a5"),
                   QStringLiteral("XP-58"));
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.paper(), QStringLiteral("a5"));
    QCOMPARE(prefs.printer(), QStringLiteral("XP-58"));

    // The printer was unplugged: the printer found before is not used again.
    test::run(prefs.load(shop.fx.context, QStringList{QStringLiteral("Microsoft Print to PDF")}));
    QCOMPARE(prefs.printer(), std::nullopt);
    QCOMPARE(prefs.paper(), QStringLiteral("a5"));

    // The preferences were removed: neither the printer nor the paper stays.
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.printer(), QStringLiteral("XP-58"));
    shop.clearPrefs();
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.printer(), std::nullopt);
    QCOMPARE(prefs.paper(), QStringLiteral("roll_80"));

    // Signed out: nothing is read and nothing is kept.
    shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), QStringLiteral("roll_58"),
                   QStringLiteral("XP-58"));
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.printer(), QStringLiteral("XP-58"));
    test::must(shop.store.prefs.remove(prefkey::UserID), "forget the merchant");
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.printer(), std::nullopt);
}

void PrintPrefsTest::anotherMerchantsRowIsNotRead()
{
    Shop shop;
    const QString other = shop.store.merchant(QStringLiteral("00000000-0000-0000-0000-0000000000b2"));
    shop.savePrefs(other, QStringLiteral("windows"), QStringLiteral("roll_58"), QStringLiteral("XP-58"));
    // Even asked for the other merchant's id, the store answers nothing of that merchant's.
    test::must(shop.store.prefs.setText(prefkey::UserID, other), "claim the other merchant");
    PrintPrefs prefs;
    test::run(prefs.load(shop.fx.context, machinePrinters));
    QCOMPARE(prefs.printer(), std::nullopt);
    QCOMPARE(prefs.paper(), QStringLiteral("roll_80"));
}

QTEST_GUILESS_MAIN(PrintPrefsTest)
#include "PrintPrefsTest.moc"
