// The receipt printer a screen keeps: the name stored in the merchant's desktop preferences matched
// against the machine's printers, the paper it names, and a lookup that keeps the choice found
// earlier until the stored row names another. Over a real store, so another merchant's row stays
// out of reach.
#include "receipts/ReceiptPrinterLookup.h"

#include "common/PreferenceKeys.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// One lookup: the desktop row stored (none when `method` is empty), the machine's printers, and
// what the lookup says and keeps.
struct Outcome
{
    // Left empty, it means that no row is stored, and paper and device are then ignored.
    QString method;
    // A QVariant, so that a row can hold a null paper, which is read differently from an empty
    // text.
    QVariant paper;
    QVariant device;
    QStringList printers;
    // When set, the print service fails with this text instead of listing the printers.
    std::optional<QString> serviceFailure;
    // False removes the stored merchant id after the row is saved, so the row exists but nobody is
    // signed in.
    bool signedIn = true;
    // No value means that the lookup has nothing to tell, which differs from an empty message.
    std::optional<QString> status;
    QString keptPaper;
    std::optional<QString> keptPrinter;
};

// A row for findsThePrinter: the machine's printers in order, the stored name, and the name of the
// printer expected, or no value when none fits.
struct Match
{
    QStringList printers;
    QString deviceName;
    std::optional<QString> found;
};

// The order matters: "XP-58 (copy 1)" stands before "XP-58", so a search that took the first name
// containing the text would miss the exact one.
const QStringList machinePrinters{QStringLiteral("Microsoft Print to PDF"), QStringLiteral("XP-58 (copy 1)"),
                                  QStringLiteral("XP-58"), QStringLiteral("EPSON TM-T20")};

// Reduces the kept printer to its name, with no value when none is kept, so that one comparison
// covers both cases.
std::optional<QString> printerName(const ReceiptPrinterLookup& lookup)
{
    const std::optional<SystemPrinter> printer = lookup.receiptPrinter();
    return printer ? std::optional<QString>(printer->name) : std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Match)
Q_DECLARE_METATYPE(Outcome)

class ReceiptPrinterLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void findsThePrinter_data();
    void findsThePrinter();
    void tellsTheOutcome_data();
    void tellsTheOutcome();
    void readsThePaperAndPrinterOfTheWindowsRow();
    void aKeptChoiceSurvivesALoad_data();
    void aKeptChoiceSurvivesALoad();
    void anotherMerchantsRowIsNotRead();
};

void ReceiptPrinterLookupTest::findsThePrinter_data()
{
    QTest::addColumn<Match>("m");
    // An exact name wins over an earlier printer that merely contains it.
    QTest::newRow("exact before contains")
        << Match{machinePrinters, QStringLiteral("XP-58"), QStringLiteral("XP-58")};
    QTest::newRow("trimmed") << Match{machinePrinters, QStringLiteral("  EPSON TM-T20 "),
                                      QStringLiteral("EPSON TM-T20")};
    QTest::newRow("contains, any case")
        << Match{machinePrinters, QStringLiteral("tm-t20"), QStringLiteral("EPSON TM-T20")};
    // No name equals "xp", so the list order decides among those containing it: the copy comes
    // before the plain "XP-58".
    QTest::newRow("first that contains")
        << Match{machinePrinters, QStringLiteral("xp"), QStringLiteral("XP-58 (copy 1)")};
    QTest::newRow("no such printer") << Match{machinePrinters, QStringLiteral("Zebra"), std::nullopt};
    // Any text contains an empty one, so a name that trims to nothing has to be refused before the
    // containing search, or the first printer would be chosen.
    QTest::newRow("blank name") << Match{machinePrinters, QStringLiteral("  "), std::nullopt};
    QTest::newRow("machine without printers") << Match{{}, QStringLiteral("XP-58"), std::nullopt};
}

void ReceiptPrinterLookupTest::findsThePrinter()
{
    QFETCH(Match, m);
    QList<SystemPrinter> printers;
    // The two fields get different texts, and the comparison below reads the name.
    for (const QString& name : m.printers)
        printers.append(SystemPrinter{QStringLiteral("ipp://") + name, name});
    const std::optional<SystemPrinter> found = findSystemPrinter(printers, m.deviceName);
    QCOMPARE(found ? std::optional<QString>(found->name) : std::nullopt, m.found);
}

namespace {

// A store with a merchant, plus the steps these tests repeat on the preferences. Each test makes
// its own, so no row or printer list carries over to another.
struct Shop : test::MerchantStore
{

    // Adds a row and replaces none. To change a merchant's row for the same platform, call
    // clearPrefs first, as the cleared device name case does.
    void savePrefs(const QString& userId, const QString& platform, const QVariant& paper,
                   const QVariant& device, const QString& method = QStringLiteral("usb"))
    {
        store.seed(QStringLiteral("user_print_prefs"), RowMap{{"user_id", userId},
                                                              {"platform", platform},
                                                              {"method", method},
                                                              {"paper", paper},
                                                              {"device_name", device}});
    }
    // Sets the printer list before the load, because the load matches the stored name against it.
    // The status is dropped, so tests that check it call loadPrintPrefs themselves.
    void lookUp(ReceiptPrinterLookup& lookup, const QStringList& printers)
    {
        fx.printService.setNames(printers);
        test::run(loadPrintPrefs(fx.context, lookup));
    }
    // Empties the whole table, whichever merchant or platform a row belongs to.
    void clearPrefs()
    {
        test::must(store.db.exec(QStringLiteral("DELETE FROM user_print_prefs")), "clear the preferences");
    }
};

} // namespace

void ReceiptPrinterLookupTest::tellsTheOutcome_data()
{
    QTest::addColumn<Outcome>("o");
    const QString usb = QStringLiteral("usb");
    const QString xp = QStringLiteral("XP-58");
    const QString ready = QStringLiteral("✅ جاهز للطباعة على: ");
    const QString noDevice = QStringLiteral("⚠️ device_name غير مُحدد في user_print_prefs.");
    // The fields not named keep their defaults, so method is empty and no row is stored. The paper
    // expected is the one the lookup starts with, roll_80.
    QTest::newRow("no row") << Outcome{
        .status =
            QStringLiteral("⚠️ لا توجد تفضيلات طباعة محفوظة للمستخدم."),
        .keptPaper = QStringLiteral("roll_80")};
    // A row without a paper gives roll_58, not the roll_80 the lookup starts with: the row was
    // read, and its null has its own default.
    QTest::newRow("null paper is the 58 mm roll")
        << Outcome{usb, QVariant(), xp, machinePrinters, {}, true, ready + xp, QStringLiteral("roll_58"), xp};
    // Only null takes the default. An empty text is a stored value and replaces the starting
    // paper.
    QTest::newRow("empty paper stays empty")
        << Outcome{usb, QString(""), xp, machinePrinters, {}, true, ready + xp, QString(""), xp};
    // The capital R comes back unchanged, so code that compares paper names gets the stored
    // spelling.
    QTest::newRow("paper as stored") << Outcome{
        usb,        QStringLiteral("Roll_58"), xp, machinePrinters, {}, true,
        ready + xp, QStringLiteral("Roll_58"), xp};
    // The paper is kept even though no printer can be looked for, so the two halves of the row do
    // not depend on each other.
    QTest::newRow("no device name") << Outcome{
        usb,      QStringLiteral("roll_80"), QVariant(), machinePrinters, {}, true,
        noDevice, QStringLiteral("roll_80"), {}};
    QTest::newRow("blank device name") << Outcome{usb,
                                                  QStringLiteral("roll_58"),
                                                  QStringLiteral("   "),
                                                  machinePrinters,
                                                  {},
                                                  true,
                                                  noDevice,
                                                  QStringLiteral("roll_58"),
                                                  {}};
    // A network printer saved for the desktop reaches receipts only through the system's list.
    QTest::newRow("wifi row without a device") << Outcome{QStringLiteral("wifi"),
                                                          QStringLiteral("unknown"),
                                                          QVariant(),
                                                          machinePrinters,
                                                          {},
                                                          true,
                                                          noDevice,
                                                          QStringLiteral("unknown"),
                                                          {}};
    // The stored name is trimmed to "POS-80". "POS80" lacks the dash and is passed over, while "XP
    // pos-80 Printer" contains it once case is ignored. The message shows the machine's spelling,
    // not the stored one.
    QTest::newRow("trimmed, contained, any case")
        << Outcome{usb,
                   QStringLiteral("roll_80"),
                   QStringLiteral(" POS-80 "),
                   QStringList{QStringLiteral("POS80"), QStringLiteral("XP pos-80 Printer")},
                   {},
                   true,
                   ready + QStringLiteral("XP pos-80 Printer"),
                   QStringLiteral("roll_80"),
                   QStringLiteral("XP pos-80 Printer")};
    // The message quotes the trimmed name, so the blanks stored around it do not show.
    QTest::newRow("not found, the name in quotes") << Outcome{
        usb,
        QStringLiteral("roll_80"),
        QStringLiteral(" POS-80 "),
        QStringList{QStringLiteral("POS80")},
        {},
        true,
        QStringLiteral("⚠️ تعذر إيجاد الطابعة \"POS-80\" على ويندوز."),
        QStringLiteral("roll_80"),
        {}};
    QTest::newRow("no printers on the machine")
        << Outcome{usb,
                   QStringLiteral("roll_80"),
                   xp,
                   {},
                   {},
                   true,
                   QStringLiteral("⚠️ تعذر إيجاد الطابعة \"XP-58\" على ويندوز."),
                   QStringLiteral("roll_80"),
                   {}};
    // The paper a5 is kept although the printers could not be listed. The merchant reads a general
    // message, and the service's own text, "spooler stopped", is not part of it.
    QTest::newRow("print service fails")
        << Outcome{usb,
                   QStringLiteral("a5"),
                   xp,
                   machinePrinters,
                   QStringLiteral("spooler stopped"),
                   true,
                   QStringLiteral("❌ فشل تحميل تفضيلات الطباعة: تعذر إتمام العملية، يرجى المحاولة مرة أخرى"),
                   QStringLiteral("a5"),
                   {}};
    // The stored row would give roll_58 and a ready printer. Without a merchant id neither is
    // taken, and no status is given.
    QTest::newRow("signed out") << Outcome{
        usb,          QStringLiteral("roll_58"), xp, machinePrinters, {}, false,
        std::nullopt, QStringLiteral("roll_80"), {}};
}

void ReceiptPrinterLookupTest::tellsTheOutcome()
{
    QFETCH(Outcome, o);
    Shop shop;
    if (!o.method.isEmpty())
        shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), o.paper, o.device, o.method);
    // Done after the row is saved, so this case shows a row that is there and not read, rather
    // than an empty table.
    if (!o.signedIn)
        test::must(shop.store.prefs.remove(prefkey::UserID), "forget the merchant");
    // Failure and printers are both set before the load starts. With a failure set, the names
    // still stand in the fake service, yet no printer is kept.
    shop.fx.printService.failure = o.serviceFailure;
    shop.fx.printService.setNames(o.printers);
    ReceiptPrinterLookup prefs;
    const std::optional<QString> status = test::run(loadPrintPrefs(shop.fx.context, prefs));
    QCOMPARE(status, o.status);
    QCOMPARE(prefs.receiptPaper(), o.keptPaper);
    QCOMPARE(printerName(prefs), o.keptPrinter);
}

void ReceiptPrinterLookupTest::readsThePaperAndPrinterOfTheWindowsRow()
{
    // One lookup goes through three loads while rows are added, so each step also starts from what
    // the step before left in it.
    Shop shop;
    ReceiptPrinterLookup prefs;
    // Nothing stored: the starting paper, no printer.
    shop.lookUp(prefs, machinePrinters);
    QCOMPARE(prefs.receiptPaper(), QStringLiteral("roll_80"));
    QCOMPARE(printerName(prefs), std::nullopt);

    // The phone's row is not the desktop's.
    shop.savePrefs(shop.merchant.id, QStringLiteral("android"), QStringLiteral("a5"),
                   QStringLiteral("XP-58"));
    shop.lookUp(prefs, machinePrinters);
    QCOMPARE(printerName(prefs), std::nullopt);

    // A desktop row without a paper prints on the 58 mm roll.
    shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), QVariant(), QStringLiteral("epson"));
    // Both rows are in the table now. The phone's row would give a5 and XP-58, so the values below
    // can come only from the desktop row.
    shop.lookUp(prefs, machinePrinters);
    QCOMPARE(prefs.receiptPaper(), QStringLiteral("roll_58"));
    // "epson" is contained in "EPSON TM-T20" once case is ignored.
    QCOMPARE(printerName(prefs), QStringLiteral("EPSON TM-T20"));
}

namespace {

// What happened between the load that found the merchant's choice and the next one.
enum class Since
{
    Nothing,
    PrinterUnplugged,
    PrintServiceFailing,
    DeviceNameCleared,
    PreferencesRemoved,
    SignedOut,
};

// A later load of a stored choice: what changed since the choice was found, who is signed in
// on the device (the merchant or a delegate working for it), and what is kept after it.
struct Reload
{
    Since since;
    // True stores a delegate's id and flag on the device. The preferences row stays under the
    // merchant's id in both cases.
    bool delegate;
    // Only the paper is listed, because the printer expected after the load is XP-58 in every row.
    QString keptPaper;
};

} // namespace

Q_DECLARE_METATYPE(Reload)

void ReceiptPrinterLookupTest::aKeptChoiceSurvivesALoad_data()
{
    QTest::addColumn<Reload>("r");
    const QString a5 = QStringLiteral("a5");
    // Six changes for two kinds of user give twelve rows. The prefix keeps their names apart in
    // the test's output.
    for (const bool delegate : {false, true}) {
        const QByteArray who = delegate ? "delegate: " : "merchant: ";
        QTest::newRow(who + "the same row again") << Reload{Since::Nothing, delegate, a5};
        QTest::newRow(who + "the printer unplugged") << Reload{Since::PrinterUnplugged, delegate, a5};
        QTest::newRow(who + "the print service fails") << Reload{Since::PrintServiceFailing, delegate, a5};
        // The row's paper is read anew; the printer stays.
        QTest::newRow(who + "the device name cleared")
            << Reload{Since::DeviceNameCleared, delegate, QStringLiteral("roll_58")};
        // With no row there is no paper to read, so a5 stays. A row that remains with its device
        // name cleared still brings its own paper, roll_58.
        QTest::newRow(who + "the row removed") << Reload{Since::PreferencesRemoved, delegate, a5};
        QTest::newRow(who + "signed out") << Reload{Since::SignedOut, delegate, a5};
    }
}

void ReceiptPrinterLookupTest::aKeptChoiceSurvivesALoad()
{
    QFETCH(Reload, r);
    Shop shop;
    if (r.delegate) {
        // The delegate is added under the merchant's id, and the row saved below is the
        // merchant's. The delegate's load therefore has to find the merchant's choice.
        const QString delegate =
            test::addDelegate(shop.store.client(), shop.merchant.id, QStringLiteral("ali"), true);
        test::must(shop.store.prefs.setText(prefkey::DelegateID, delegate), "store the delegate");
        test::must(shop.store.prefs.setBool(prefkey::isDelegate, true), "mark the delegate");
    }
    // The screen's state keeps one for all its receipts.
    QObject screenState;
    // Taken by reference: a second call with the same object returns the same lookup, so a choice
    // found for one receipt is there for the next. A copy would not follow later loads.
    ReceiptPrinterLookup& prefs = ReceiptPrinterLookup::heldBy(screenState);
    QCOMPARE(&ReceiptPrinterLookup::heldBy(screenState), &prefs);
    shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), QStringLiteral("a5"),
                   QStringLiteral("XP-58"));
    // The first load finds the choice. It is checked before anything changes, or a later match
    // could not be told from a choice that was kept.
    shop.lookUp(prefs, machinePrinters);
    QCOMPARE(prefs.receiptPaper(), QStringLiteral("a5"));
    QCOMPARE(printerName(prefs), QStringLiteral("XP-58"));

    // A copy, so that unplugging the printer changes this case's list and not the shared one.
    QStringList printers = machinePrinters;
    switch (r.since) {
    case Since::Nothing:
        break;
    case Since::PrinterUnplugged:
        printers = QStringList{QStringLiteral("Microsoft Print to PDF")};
        break;
    case Since::PrintServiceFailing:
        shop.fx.printService.failure = QStringLiteral("spooler stopped");
        break;
    case Since::DeviceNameCleared:
        // The old row goes first, since savePrefs would otherwise leave two desktop rows for the
        // merchant.
        shop.clearPrefs();
        shop.savePrefs(shop.merchant.id, QStringLiteral("windows"), QStringLiteral("roll_58"), QVariant());
        break;
    case Since::PreferencesRemoved:
        shop.clearPrefs();
        break;
    case Since::SignedOut:
        test::must(shop.store.prefs.remove(prefkey::UserID), "forget the merchant");
        break;
    }
    shop.fx.printService.setNames(printers);
    // The load is held as a value rather than run at once, which leaves room for a check before it
    // completes. A lookup that dropped its printer at the start of a load would fail there.
    auto load = loadPrintPrefs(shop.fx.context, prefs);
    // While the load runs, a receipt still finds the merchant's printer.
    QCOMPARE(printerName(prefs), QStringLiteral("XP-58"));
    // The load is moved into the runner, so the variable is not used again.
    test::run(std::move(load));
    QCOMPARE(prefs.receiptPaper(), r.keptPaper);
    QCOMPARE(printerName(prefs), QStringLiteral("XP-58"));
}

void ReceiptPrinterLookupTest::anotherMerchantsRowIsNotRead()
{
    Shop shop;
    const QString other = shop.store.merchant(QStringLiteral("00000000-0000-0000-0000-0000000000b2"));
    // A complete row that would match a printer on this machine. If it were read, the lookup would
    // give roll_58 and XP-58 instead of its starting state.
    shop.savePrefs(other, QStringLiteral("windows"), QStringLiteral("roll_58"), QStringLiteral("XP-58"));
    // Even asked for the other merchant's id, the store answers nothing of that merchant's.
    test::must(shop.store.prefs.setText(prefkey::UserID, other), "claim the other merchant");
    // A fresh lookup, so that no earlier choice can hide what this load finds.
    ReceiptPrinterLookup prefs;
    shop.lookUp(prefs, machinePrinters);
    QCOMPARE(printerName(prefs), std::nullopt);
    QCOMPARE(prefs.receiptPaper(), QStringLiteral("roll_80"));
}

// An application object without a window system: the loads can run, but a test here cannot create
// widgets.
QTEST_GUILESS_MAIN(ReceiptPrinterLookupTest)
#include "ReceiptPrinterLookupTest.moc"
