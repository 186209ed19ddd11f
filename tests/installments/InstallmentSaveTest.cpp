// Saving a new contract over the embedded store: the checks in their order (the first refusal
// writes nothing), the merchant's rule against a second open contract, the stored row's columns,
// the item's photo, and a store that refuses the insert.
#include "installments/contracts/InstallmentSave.h"

#include "common/PreferenceKeys.h"
#include "customers/AttachmentImages.h"
#include "support/Await.h"
#include "support/DiagCapture.h"
#include "support/FakePlatform.h"
#include "support/StoreFixture.h"
#include "support/TestPhotos.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <functional>

using namespace velto;
using namespace velto::installments;
using Kind = InstallmentSaveOutcome::Kind;

namespace {

// Each test builds its own Shop, so it starts with one signed-in merchant, one customer and no
// contracts. The store is declared first because the constructor body signs the merchant up and
// adds the customer through its client.
struct Shop
{
    test::StoreFixture store;
    test::Account merchant;
    QString customer;
    test::FakeFiles files;

    // The order matters. Sign-up yields the merchant's id, the preferences must hold that id
    // because the save looks the merchant up there, and the customer is added under the same id.
    // Without the stored id every save would end in the "user not found" snack.
    Shop()
    {
        merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        customer = test::addCustomer(store.client(), merchant.id, QStringLiteral("علي حسن"));
    }

    // A draft that saves: 1,000 bought, 1,200 sold, 100 a month.
    InvoiceDraft draft() const
    {
        // The values are chosen to exercise the parsing as well as to pass. Guarantor and item
        // carry outer spaces that must be trimmed, the amounts carry thousands commas, and the
        // start date has 123 milliseconds that must survive formatting. The amounts pass both
        // comparisons: 100 is not above 1,200, and 1,200 is not below 1,000.
        InvoiceDraft d;
        d.customerId = customer;
        d.guarantor = QStringLiteral("  حسن  ");
        d.item = QStringLiteral(" ثلاجة ");
        d.notes = QStringLiteral("نقداً");
        d.installmentType = QStringLiteral("monthly");
        d.purchase = QStringLiteral("1,000");
        d.sale = QStringLiteral("1,200");
        d.rate = QStringLiteral("20.00");
        d.periodic = QStringLiteral("100");
        d.startDate = QDateTime(QDate(2025, 3, 14), QTime(10, 22, 5, 123));
        d.dueDate = QDateTime(QDate(2025, 4, 14), QTime(0, 0));
        return d;
    }

    // Waits for the save to finish and returns its outcome. The draft is taken by value, so a test
    // keeps its own copy and can still build the expected row from it afterwards.
    InstallmentSaveOutcome save(InvoiceDraft d)
    {
        return test::run(saveInstallment(store.client(), store.prefs, &files, std::move(d)));
    }

    // Reads only the contracts of the shop's own customer. A contract written for anyone else
    // would not show up here, so a test about another customer has to query for itself.
    RowList contracts()
    {
        return test::must(test::run(store.client()
                                        .from(QStringLiteral("installments"))
                                        .select(QStringLiteral("*"))
                                        .eq(QStringLiteral("customer_id"), customer)
                                        .order(QStringLiteral("created_at"))
                                        .execute()),
                          "read the contracts");
    }

    // Takes a QVariant so that a null can be written as well as true or false. It updates and does
    // not insert, so it relies on the settings row that is already there after sign-up.
    void setRule(const QVariant& on)
    {
        test::must(test::run(store.client()
                                 .from(QStringLiteral("user_settings"))
                                 .update(RowMap{{"no_duplicate_installments", on}})
                                 .eq(QStringLiteral("user_id"), merchant.id)
                                 .execute()),
                   "set the rule");
    }
};

// One way to spoil a draft that would otherwise save, with the kind and text the save must then
// answer. Since the rest of the draft stays valid, the answer can be put down to that change.
struct RefusalCase
{
    std::function<void(InvoiceDraft&)> change;
    Kind kind;
    QString text;
};

// Spelled out here, while the refusals are compared with the constants of the code under test. A
// change to this wording in the code therefore fails the test until both agree.
const QString kTypeSnack = QStringLiteral("يرجى اختيار نوع القسط (يومي / أسبوعي / شهري) قبل الحفظ");

// The height is half the width, so 400 gives 400x200 and 1600 gives 1600x800. Both have the same
// shape and must end at the same stored size.
QByteArray pngOfWidth(int width)
{
    return test::photoBytes(200, QSize(width, width / 2), "PNG");
}

} // namespace

// Needed so that QTest can carry the struct in a data column and QFETCH can take it out. It has to
// stand at global scope, after the complete type.
Q_DECLARE_METATYPE(RefusalCase)

class InstallmentSaveTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusalsComeInTheirOrderAndWriteNothing_data()
    {
        QTest::addColumn<RefusalCase>("c");
        // The typed parameter lets each case be written as a braced list, which the stream
        // operator of a test row would not accept.
        const auto row = [](const char* name, RefusalCase c) { QTest::newRow(name) << c; };
        row("no customer",
            {[](InvoiceDraft& d) { d.customerId.reset(); }, Kind::Refusal, refusal::missingFields});
        row("blank item",
            {[](InvoiceDraft& d) { d.item = QStringLiteral("   "); }, Kind::Refusal, refusal::missingFields});
        row("no purchase",
            {[](InvoiceDraft& d) { d.purchase.clear(); }, Kind::Refusal, refusal::missingFields});
        row("no periodic", {[](InvoiceDraft& d) { d.periodic = QStringLiteral(" "); }, Kind::Refusal,
                            refusal::missingFields});
        row("no due date",
            {[](InvoiceDraft& d) { d.dueDate.reset(); }, Kind::Refusal, refusal::missingFields});
        // Two faults at once: the item is empty and the type is unset. Getting the missing-fields
        // text proves that this check runs before the one for the type.
        row("missing fields before the type", {[](InvoiceDraft& d) {
                                                   d.item.clear();
                                                   d.installmentType.reset();
                                               },
                                               Kind::Refusal, refusal::missingFields});
        // With every required field filled the save gets as far as the type. This is the one case
        // here answered by a snack instead of a refusal.
        row("no type", {[](InvoiceDraft& d) { d.installmentType.reset(); }, Kind::Snack, kTypeSnack});
        // The sale is not required: an empty one is caught by the periodic payment first.
        row("empty sale: periodic before purchase",
            {[](InvoiceDraft& d) { d.sale.clear(); }, Kind::Refusal, refusal::periodicAboveSale});
        // Both amount rules are broken: 950 is above 900, and 900 is below the purchase of 1,000.
        // The text shows that the periodic payment is compared first.
        row("periodic above a sale below purchase", {[](InvoiceDraft& d) {
                                                         d.sale = QStringLiteral("900");
                                                         d.periodic = QStringLiteral("950");
                                                     },
                                                     Kind::Refusal, refusal::periodicAboveSale});
        // One below the purchase of 1,000. The periodic 100 is still under 999, so the first
        // comparison passes and the second is the one that refuses.
        row("sale below purchase", {[](InvoiceDraft& d) { d.sale = QStringLiteral("999"); }, Kind::Refusal,
                                    refusal::saleBelowPurchase});
    }
    void refusalsComeInTheirOrderAndWriteNothing()
    {
        QFETCH(RefusalCase, c);
        Shop shop;
        InvoiceDraft d = shop.draft();
        c.change(d);
        // The draft passes through the whole save, not a separate validator, so the count below
        // also shows that the refusal came before the insert.
        const InstallmentSaveOutcome outcome = shop.save(d);
        QCOMPARE(int(outcome.kind), int(c.kind));
        QCOMPARE(outcome.text, c.text);
        QCOMPARE(shop.contracts().size(), 0);
    }

    void withoutMerchantOrSettingsNothingIsSaved()
    {
        Shop shop;
        test::must(shop.store.prefs.remove(prefkey::UserID), "forget the merchant");
        QCOMPARE(shop.save(shop.draft()),
                 InstallmentSaveOutcome::snack(QStringLiteral("لم يتم العثور على المستخدم.")));

        // A store that cannot give the id back is not "nobody signed in": the merchant hears
        // the data could not be loaded, and the log keeps the store's error.
        test::must(shop.store.prefs.setBool(prefkey::UserID, true), "store an unreadable id");
        {
            // The capture sits in its own block so that it ends before the next step. The bool
            // stored under a key that is read as text is what makes the read fail.
            const test::DiagCapture diag;
            QCOMPARE(shop.save(shop.draft()),
                     InstallmentSaveOutcome::snack(QStringLiteral("حدث خطأ أثناء تحميل بيانات المستخدم")));
            QVERIFY(diag.text().contains(QStringLiteral("⚠️ خطأ في SharedPreferences: ")));
        }

        // Puts the real id back, so that the next answer can only come from the missing settings.
        test::must(shop.store.prefs.setText(prefkey::UserID, shop.merchant.id), "store the merchant");
        // The whole settings row goes. That differs from a row whose rule is null, which counts as
        // the rule being off and lets the save through.
        shop.store.rows(test::StoreFixture::from(QStringLiteral("user_settings"))
                            .remove()
                            .eq(QStringLiteral("user_id"), shop.merchant.id));
        QCOMPARE(shop.save(shop.draft()),
                 InstallmentSaveOutcome::snack(QStringLiteral("لم يتم العثور على إعدادات المستخدم")));
        // Checked once at the end, so it covers all three attempts above.
        QCOMPARE(shop.contracts().size(), 0);
    }

    // The rule refuses a customer who still owes on a contract (a negative remaining counts as
    // owing); contracts at exactly 0 are finished. With the rule off any number is allowed.
    void secondOpenContractFollowsTheRule_data()
    {
        // Rule and remaining are QVariants because null is a case of its own for both columns.
        QTest::addColumn<QVariant>("rule");
        QTest::addColumn<QVariant>("remaining"); // of the customer's earlier contract
        QTest::addColumn<bool>("saved");
        QTest::newRow("rule on, still owing") << QVariant(true) << QVariant(500) << false;
        QTest::newRow("rule on, below zero") << QVariant(true) << QVariant(-5) << false;
        // Guards against cutting the amount to a whole number: 0.5 would become 0 and the contract
        // would pass as finished.
        QTest::newRow("rule on, a fraction left") << QVariant(true) << QVariant(0.5) << false;
        QTest::newRow("rule on, paid off") << QVariant(true) << QVariant(0) << true;
        // A null remaining does not count as owing, so the save goes through although the rule is
        // on.
        QTest::newRow("rule on, no remaining stored") << QVariant(true) << QVariant() << true;
        QTest::newRow("rule off, still owing") << QVariant(false) << QVariant(500) << true;
        QTest::newRow("rule missing, still owing") << QVariant() << QVariant(500) << true;
    }
    void secondOpenContractFollowsTheRule()
    {
        QFETCH(QVariant, rule);
        QFETCH(QVariant, remaining);
        QFETCH(bool, saved);
        Shop shop;
        shop.setRule(rule);
        // The earlier contract is created first and its remaining amount overwritten afterwards,
        // so that fractions, negatives and null can all be set.
        const QString earlier = test::addContract(shop.store.client(), shop.merchant.id, shop.customer, 1000);
        test::must(test::run(shop.store.client()
                                 .from(QStringLiteral("installments"))
                                 .update(RowMap{{"remaining_amount", remaining}})
                                 .eq(QStringLiteral("id"), earlier)
                                 .execute()),
                   "set the remaining amount");
        const InstallmentSaveOutcome outcome = shop.save(shop.draft());
        QCOMPARE(outcome, saved ? InstallmentSaveOutcome::saved()
                                : InstallmentSaveOutcome::refusal(refusal::openContract));
        // The earlier contract stays in either case: 1 means the new one was not written, 2 means
        // it was added beside it.
        QCOMPARE(shop.contracts().size(), saved ? 2 : 1);
    }

    // Another merchant's open contract for a customer of the same name does not count.
    void anotherMerchantsContractDoesNotCount()
    {
        Shop shop;
        shop.setRule(true);
        // The rival gets separate preferences and a separate client on the same store, so that
        // signing up does not disturb the shop's own session.
        test::FakePreferenceStore otherPrefs;
        test::FakeClock otherClock;
        auto other = shop.store.openClient(otherPrefs, otherClock);
        const test::Account rival = test::signUpMerchant(*other, QStringLiteral("7709876543"));
        const QString theirs = test::addCustomer(*other, rival.id, QStringLiteral("علي حسن"));
        test::addContract(*other, rival.id, theirs, 1000);
        QCOMPARE(shop.save(shop.draft()), InstallmentSaveOutcome::saved());
    }

    void storedRowHoldsTheFormsValues()
    {
        Shop shop;
        // The draft carries only the group's name. The save has to find the id for it, and that id
        // is what the stored row is compared with below.
        const QString group = test::addGroup(shop.store.client(), shop.merchant.id, QStringLiteral("السوق"));
        InvoiceDraft d = shop.draft();
        d.groupName = QStringLiteral("السوق");
        d.rate = QStringLiteral("12.5");
        d.purchase = QStringLiteral("1,000,000");
        d.sale = QStringLiteral("1,125,000");
        d.periodic = QStringLiteral("100,000");
        QCOMPARE(shop.save(d), InstallmentSaveOutcome::saved());

        // Builds the row directly, without a photo, to check what is sent: the columns and the
        // exact date texts. The row read back from the store then checks what was kept.
        const RowMap row = newInstallmentRow(d, shop.merchant.id, group, std::nullopt);
        // The lists are compared in order, so moving a column fails too. The image column is
        // present even though no photo was given.
        QCOMPARE(row.keys(),
                 (QStringList{"customer_id", "sponsor_name", "group_id", "item_type", "notes", "image_base64",
                              "sale_price", "interest_rate", "total_with_interest", "monthly_payment",
                              "remaining_amount", "start_date", "due_date", "user_id", "installment_type"}));

        const RowList stored = shop.contracts();
        QCOMPARE(stored.size(), 1);
        // A reference into the list above, which must therefore stay a named variable for as long
        // as the row is read.
        const RowMap& s = stored.first();
        QCOMPARE(s.text("customer_id"), shop.customer);
        QCOMPARE(s.text("sponsor_name"), QStringLiteral("حسن"));
        QCOMPARE(s.text("group_id"), group);
        QCOMPARE(s.text("item_type"), QStringLiteral("ثلاجة"));
        // The column names mislead: the purchase amount goes into sale_price, and the sale amount
        // goes into total_with_interest.
        QCOMPARE(s.value("sale_price").toDouble(), 1000000.0);
        QCOMPARE(s.value("interest_rate").toDouble(), 12.5);
        QCOMPARE(s.value("total_with_interest").toDouble(), 1125000.0);
        // Nothing has been paid yet, so the remaining amount starts at the full sale, 1,125,000,
        // and not at the purchase.
        QCOMPARE(s.value("remaining_amount").toDouble(), 1125000.0);
        QCOMPARE(s.value("monthly_payment").toDouble(), 100000.0);
        // Sent as the local date and time without a zone; the store keeps the day.
        QCOMPARE(row.text("start_date"), QStringLiteral("2025-03-14T10:22:05.123"));
        // The milliseconds are written even when they are zero.
        QCOMPARE(row.text("due_date"), QStringLiteral("2025-04-14T00:00:00.000"));
        QCOMPARE(s.text("start_date").left(10), QStringLiteral("2025-03-14"));
        QCOMPARE(s.text("due_date").left(10), QStringLiteral("2025-04-14"));
        QCOMPARE(s.text("installment_type"), QStringLiteral("monthly"));
        QCOMPARE(s.text("user_id"), shop.merchant.id);
        QVERIFY(s.value("image_base64").isNull());
    }

    // Blank texts are stored as empty text, a blank rate as 0, all-zero amounts are allowed, and a
    // group that no longer goes by the chosen name gives no group.
    void blankEntriesAndAVanishedGroup()
    {
        Shop shop;
        // A group does exist, but under another name than the draft's, so the lookup has something
        // to search and still finds no match.
        test::addGroup(shop.store.client(), shop.merchant.id, QStringLiteral("السوق"));
        InvoiceDraft d = shop.draft();
        d.guarantor = QStringLiteral("  ");
        d.notes.clear();
        d.rate.clear();
        d.groupName = QStringLiteral("سوق قديم");
        // With purchase and periodic at 0 and the sale empty, which counts as 0, neither
        // comparison refuses: 0 is not above 0, and 0 is not below 0. With the usual periodic of
        // 100 the same empty sale is refused.
        d.purchase = QStringLiteral("0");
        d.periodic = QStringLiteral("0");
        d.sale.clear();
        QCOMPARE(shop.save(d), InstallmentSaveOutcome::saved());
        const RowMap s = shop.contracts().value(0);
        QCOMPARE(s.value("sponsor_name"), QVariant(QString()));
        // Tells stored empty text apart from a null column.
        QVERIFY(!s.value("sponsor_name").isNull());
        QCOMPARE(s.value("notes"), QVariant(QString()));
        QCOMPARE(s.value("interest_rate").toDouble(), 0.0);
        QCOMPARE(s.value("total_with_interest").toDouble(), 0.0);
        QCOMPARE(s.value("remaining_amount").toDouble(), 0.0);
        QVERIFY(s.value("group_id").isNull());
    }

    void itemPhotoIsStoredEightHundredWide_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("width"); // 0: no photo
        QTest::addColumn<int>("height");
        QTest::newRow("narrow photo enlarged") << pngOfWidth(400) << 800 << 400;
        QTest::newRow("wide photo narrowed") << pngOfWidth(1600) << 800 << 400;
        // Bytes that do not decode as a picture cost the contract its photo but do not stop the
        // save.
        QTest::newRow("not a picture") << QByteArray("not an image") << 0 << 0;
        QTest::newRow("empty file") << QByteArray() << 0 << 0;
    }
    void itemPhotoIsStoredEightHundredWide()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, width);
        QFETCH(int, height);
        Shop shop;
        const QString path = QStringLiteral("/tmp/fake/item.png");
        // The bytes are placed in the fake file store under this path, so nothing has to exist on
        // disk.
        shop.files.m_files.insert(path, bytes);
        InvoiceDraft d = shop.draft();
        d.imagePath = path;
        test::DiagCapture diag;
        QCOMPARE(shop.save(d), InstallmentSaveOutcome::saved());
        // Holds for every row, including the undecodable and the empty file: these are dropped
        // without a log line, unlike a file that cannot be read at all.
        QVERIFY(!diag.text().contains(QStringLiteral("معالجة الصورة")));
        const QVariant stored = shop.contracts().value(0).value("image_base64");
        if (width == 0) {
            QVERIFY(stored.isNull());
            return;
        }
        // Written at quality 85, not at the 80 of a customer's attachments.
        QCOMPARE(stored.toString(), customers::storedPhotoBase64(bytes, 85).valueOr(QString()));
        // Shows that the two qualities really give different bytes for this picture. If they did
        // not, the comparison above would prove nothing about which one was used.
        QVERIFY(stored.toString() != customers::storedPhotoBase64(bytes, 80).valueOr(QString()));
        const QByteArray jpeg = QByteArray::fromBase64(stored.toString().toLatin1());
        // FF D8 opens every JPEG, so the PNG that went in was encoded anew and not stored as it
        // came.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage image = QImage::fromData(jpeg, "JPEG");
        QCOMPARE(image.size(), QSize(width, height));
    }

    // A photo file that can no longer be read is left out and said in the log.
    void unreadablePhotoFileSavesWithoutPhoto()
    {
        Shop shop;
        InvoiceDraft d = shop.draft();
        // This path is never put into the fake files, so reading it fails.
        d.imagePath = QStringLiteral("/tmp/fake/gone.png");
        test::DiagCapture diag;
        QCOMPARE(shop.save(d), InstallmentSaveOutcome::saved());
        QVERIFY(diag.text().contains(QStringLiteral("⚠️ خطأ أثناء معالجة الصورة: ")));
        QVERIFY(shop.contracts().value(0).value("image_base64").isNull());
    }

    // The store refuses a contract for another merchant's customer, whatever the form sent: the
    // merchant reads the connection text and the failure goes to the log.
    void storeRefusalShowsTheConnectionText()
    {
        Shop shop;
        test::FakePreferenceStore otherPrefs;
        test::FakeClock otherClock;
        auto other = shop.store.openClient(otherPrefs, otherClock);
        const test::Account rival = test::signUpMerchant(*other, QStringLiteral("7709876543"));
        InvoiceDraft d = shop.draft();
        // Only the customer is swapped. The draft stays complete and its amounts valid, so the
        // form's own checks pass and the refusal comes from the store.
        d.customerId = test::addCustomer(*other, rival.id, QStringLiteral("سارة"));
        test::DiagCapture diag;
        QCOMPARE(shop.save(d), InstallmentSaveOutcome::refusal(refusal::connection));
        QVERIFY(diag.text().contains(QStringLiteral("❌ خطأ أثناء حفظ القسط: ")));
        // Asked through the rival's client, because the shop's own listing is limited to its own
        // customer and would be empty even if the row had been written.
        QCOMPARE(test::run(other->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute())
                     ->size(),
                 0);
        // Pins the blank line between the two sentences of the message.
        QVERIFY(refusal::connection.contains(QStringLiteral("إعادة المحاولة.\n\nإذا استمرت")));
    }
};

// Runs without a GUI application, so no display is needed; QImage can still decode the photos. The
// moc include below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(InstallmentSaveTest)
#include "InstallmentSaveTest.moc"
