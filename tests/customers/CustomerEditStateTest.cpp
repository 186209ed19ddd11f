// The edit screen's load and update: photo slots rewritten only after the picker reported a change,
// a record that could not be loaded is never saved, an update that matched no row is a failure, and
// the temporary copies of the photos go with the screen.
#include "customers/CustomerEditState.h"

#include "backend/ErrorCodes.h"
#include "common/PreferenceKeys.h"
#include "customers/AttachmentImages.h"
#include "customers/CustomerRecord.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::customers;

namespace {

// Encodes a plain one-colour picture in memory, so the tests need no image files. The buffer
// writes into bytes through a pointer, which is why bytes is declared first.
QByteArray jpeg(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The text form in which the image columns hold a photo. The picture is 800 wide and 400 high, and
// the 800 matters to the test that measures widths after a save.
QString base64Photo(Qt::GlobalColor colour)
{
    return QString::fromLatin1(jpeg(800, 400, colour).toBase64());
}

// A merchant signed in on the embedded store with one record to edit.
struct EditFixture
{
    test::StoreFixture store;
    // Initialised from store, so it has to stay declared after it: members are built in the order
    // of their declaration.
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    QString merchantId;
    QString customerId;

    // Signs the merchant up, remembers the id and inserts one record. The values in extra are laid
    // over the defaults, so a test can add photos or replace a default, for example by setting
    // type to null.
    explicit EditFixture(const RowMap& extra = {})
    {
        merchantId = test::signUpMerchant(store.client(), QStringLiteral("7701234567")).id;
        // The edit state is constructed from a context and a customer id only, so the merchant's
        // id is placed in the preferences that the context shares.
        test::must(store.prefs.setText(prefkey::UserID, merchantId), "store the merchant");
        RowMap row{{"user_id", merchantId},
                   {"cust_name", QStringLiteral("علي حسن")},
                   {"cust_phone", QStringLiteral("07701112233")},
                   {"type", kCustomerAccount}};
        // Runs after the defaults are set, so that a value with the same key wins over them.
        for (int i = 0; i < extra.size(); ++i)
            row.insert(extra.keyAt(i), extra.valueAt(i));
        customerId = test::insertReturningId(store.client(), QStringLiteral("customers"), row);
    }

    // Reads the row from the store again on each call, so a result taken before an update can be
    // compared with one taken after it. When the row is gone, value(0) gives an empty map, where
    // first() would not be allowed.
    RowMap stored()
    {
        return store
            .rows(test::StoreFixture::from(QStringLiteral("customers"))
                      .select()
                      .eq(QStringLiteral("id"), customerId))
            .value(0);
    }

    // Returned as a pointer so that a test can destroy the screen early and look at what remains.
    // The state works on this fixture's context, so the fixture must outlive it.
    std::unique_ptr<CustomerEditState> loaded()
    {
        auto state = std::make_unique<CustomerEditState>(fx.context, customerId);
        test::run(state->loadCustomerForEdit());
        return state;
    }
};

// Fills only the named slots. Colours follow the position in the list and not the slot number: {1,
// 2, 5} gives red, green and blue. After five photos they start again.
RowMap photosIn(std::initializer_list<int> filled)
{
    RowMap photos;
    const Qt::GlobalColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    int n = 0;
    for (int slot : filled)
        photos.insert(attachmentSlotColumn(slot), base64Photo(colours[n++ % 5]));
    return photos;
}

} // namespace

// Most tests run against the embedded store, load the record, change the form, call updateCustomer
// and read the row back. Where a network failure is needed, a fake backend takes the store's
// place, since it can be told to fail one operation. updateCustomer returns true only for a saved
// record; the failing cases here return false and put the reason in a notice.
class CustomerEditStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadFillsTheFormAndANullTypeStaysEmpty()
    {
        // Both columns are explicitly null, which replaces the fixture's default type.
        EditFixture f(RowMap{{"type", QVariant()}, {"spon_name", QVariant()}});
        auto state = f.loaded();
        QVERIFY(!state->loading());
        QVERIFY(!state->loadFailed());
        QVERIFY(state->canSave());
        QCOMPARE(state->fields().field(QStringLiteral("cust_name")), QStringLiteral("علي حسن"));
        QCOMPARE(state->fields().field(QStringLiteral("spon_name")), QString());
        // The missing type is not filled in with a default account type; the form shows that none
        // was chosen.
        QCOMPARE(state->fields().accountType(), QString());

        QVERIFY(test::run(state->updateCustomer()));
        const RowMap row = f.stored();
        // Saving writes the form's texts back, so a column that was null now holds an empty text.
        // The two checks on type tell these apart: not null, yet empty.
        QVERIFY(!row.value(QStringLiteral("type")).isNull());
        QCOMPARE(row.text(QStringLiteral("type")), QString());
        QVERIFY(!row.value(QStringLiteral("spon_name")).isNull());
    }

    void savingWithoutThePickerLeavesThePhotos()
    {
        EditFixture f(photosIn({1, 2}));
        // The stored photo texts are kept for an exact comparison: writing the photos anew would
        // encode them again, and the texts would be likely to differ.
        const RowMap before = f.stored();
        auto state = f.loaded();
        QSignalSpy closed(state.get(), &CustomerEditState::closeRequested);
        // The spaces around the name are there to be trimmed by the save; the stored text is
        // compared without them.
        state->setField(QStringLiteral("cust_name"), QStringLiteral(" علي حسين "));
        QVERIFY(test::run(state->updateCustomer()));
        QCOMPARE(closed.size(), 1);
        const RowMap after = f.stored();
        QCOMPARE(after.text(QStringLiteral("cust_name")), QStringLiteral("علي حسين"));
        QCOMPARE(after.text(QStringLiteral("image1")), before.text(QStringLiteral("image1")));
        QCOMPARE(after.text(QStringLiteral("image2")), before.text(QStringLiteral("image2")));
        QCOMPARE(after.text(QStringLiteral("user_id")), f.merchantId);
    }

    void photosRefillTheSlotsInListOrder()
    {
        EditFixture f(photosIn({1, 2, 5}));
        auto state = f.loaded();
        // Slots 1, 2 and 5 arrive as three files at list positions 0, 1 and 2; the empty slots
        // between them leave no entry.
        QCOMPARE(state->fields().attachments().size(), 3);
        QVERIFY(state->attachmentsAdded());
        QStringList files = state->fields().attachments();
        // The file has to exist in the fake file system before the update, which reads and encodes
        // it.
        f.fx.files.m_files.insert(QStringLiteral("/pictures/new.jpg"), jpeg(400, 400, Qt::magenta));
        files.append(QStringLiteral("/pictures/new.jpg"));
        // Handing over a list is what marks the photos as changed. Without this call the update
        // would leave the image columns alone.
        state->setAttachments(files);
        QVERIFY(test::run(state->updateCustomer()));
        const RowMap row = f.stored();
        // 3 loaded photos plus the new one fill slots 1 to 4. The loaded ones were 800 wide
        // already, while the new one was 400 by 400, so its 800 shows that it was scaled up. A
        // slot without a readable JPEG would give a width of 0.
        for (int slot = 1; slot <= 4; ++slot) {
            const QImage image = QImage::fromData(
                QByteArray::fromBase64(row.text(attachmentSlotColumn(slot)).toLatin1()), "JPEG");
            QCOMPARE(image.width(), 800);
        }
        // Slot 5 held a photo before. Its picture has moved to slot 3, so the old column must be
        // cleared or the photo would appear twice.
        for (int slot = 5; slot <= kAttachmentSlots; ++slot)
            QVERIFY(row.value(attachmentSlotColumn(slot)).isNull());
    }

    void removingEveryPhotoEmptiesTheNineSlots()
    {
        EditFixture f(photosIn({1, 2, 5}));
        auto state = f.loaded();
        // An empty list is a change as well, and differs from not calling this at all: here every
        // slot is cleared, there the photos stay.
        state->setAttachments({});
        QVERIFY(state->attachmentsChanged());
        QVERIFY(!state->attachmentsAdded());
        QVERIFY(test::run(state->updateCustomer()));
        const RowMap row = f.stored();
        for (const QString& column : attachmentSlotColumns())
            QVERIFY2(row.value(column).isNull(), qPrintable(column));
    }

    void oneUnreadablePhotoFailsTheWholeUpdate()
    {
        EditFixture f(photosIn({1}));
        const RowMap before = f.stored();
        auto state = f.loaded();
        const auto notices = test::noticesOf(state.get());
        // A valid change is made beside the bad photo, so that the final comparison can show that
        // it was not saved either.
        state->setField(QStringLiteral("cust_name"), QStringLiteral("اسم جديد"));
        // No such file was put into the fake file system, so reading it fails during the update.
        state->setAttachments({QStringLiteral("/pictures/gone.jpg")});
        QVERIFY(!test::run(state->updateCustomer()));
        QVERIFY(!state->saving());
        QCOMPARE(notices->size(), 1);
        QVERIFY(notices->first().startsWith(QStringLiteral("فشل في تحديث البيانات: ")));
        // The whole row is compared, not only the photo: the update is all or nothing.
        QCOMPARE(f.stored(), before);
    }

    // A load that failed leaves an empty form: saving it would blank the stored record.
    void aFailedLoadRefusesToSave_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("backend unreachable") << QStringLiteral("network");
        QTest::newRow("record deleted") << QStringLiteral("deleted");
        QTest::newRow("another merchant's record") << QStringLiteral("foreign");
    }
    void aFailedLoadRefusesToSave()
    {
        QFETCH(QString, failure);
        EditFixture f;
        QString id = f.customerId;
        // A second context with a backend of its own, used as the screen's context only in the
        // network case.
        test::FakeContext offline;
        AppContext* context = &f.fx.context;
        if (failure == QLatin1String("network")) {
            offline.addMerchant(QStringLiteral("7701234567"), QStringLiteral("Secret-123"));
            // The key names a table and an operation, so just the select on customers fails, with
            // a network error.
            offline.backend.failNext.insert(QStringLiteral("customers:select"),
                                            Error::of(errc::Network, QStringLiteral("host unreachable")));
            context = &offline.context;
        } else if (failure == QLatin1String("deleted")) {
            test::must(f.store.run(test::StoreFixture::from(QStringLiteral("customers"))
                                       .remove()
                                       .eq(QStringLiteral("id"), f.customerId)),
                       "delete the record");
        } else {
            // The record exists but belongs to a merchant other than the signed-in one, so the
            // load must treat it like a missing record.
            const QString other = f.store.merchant(QStringLiteral("00000000-0000-4000-8000-000000000001"));
            id = f.store.seed(QStringLiteral("customers"),
                              RowMap{{"user_id", other}, {"cust_name", QStringLiteral("زبون غيره")}});
        }
        test::DiagCapture diag;
        CustomerEditState state(*context, id);
        const auto notices = test::noticesOf(&state);
        QSignalSpy closed(&state, &CustomerEditState::closeRequested);
        test::run(state.loadCustomerForEdit());
        QVERIFY(!state.loading());
        QVERIFY(state.loadFailed());
        QVERIFY(!state.canSave());
        // One text covers all three causes; the particular one goes to the diagnostics, of which
        // only the fixed beginning is compared.
        QCOMPARE(*notices, QStringList{QStringLiteral("تعذر تحميل بيانات العميل")});
        QVERIFY(diag.text().contains(QStringLiteral("❌ فشل في جلب بيانات العميل: ")));

        // The form still takes input after a failed load. The refusal has to come from
        // updateCustomer, not from the field.
        state.setField(QStringLiteral("cust_name"), QStringLiteral("اسم"));
        QVERIFY(!test::run(state.updateCustomer()));
        // The refused save adds a notice of its own to the one from the load, and the screen stays
        // open.
        QCOMPARE(notices->size(), 2);
        QCOMPARE(closed.size(), 0);
        QVERIFY(offline.backend.queriesOn(QStringLiteral("customers"), QueryKind::Update).isEmpty());
        // Reads the other merchant's record back to show that its name was not replaced by the one
        // typed into the form.
        if (failure == QLatin1String("foreign"))
            QCOMPARE(f.store
                         .rows(test::StoreFixture::from(QStringLiteral("customers"))
                                   .select()
                                   .eq(QStringLiteral("id"), id))
                         .first()
                         .text(QStringLiteral("cust_name")),
                     QStringLiteral("زبون غيره"));
    }

    void anUpdateThatMatchedNoRowIsAFailure()
    {
        EditFixture f;
        auto state = f.loaded();
        QVERIFY(state->canSave());
        // Deleted only after the load, so the screen still believes that it can save. The update
        // itself runs without an error and simply matches no row; it must be told apart from a
        // success by that.
        test::must(f.store.run(test::StoreFixture::from(QStringLiteral("customers"))
                                   .remove()
                                   .eq(QStringLiteral("id"), f.customerId)),
                   "delete the record meanwhile");
        const auto notices = test::noticesOf(state.get());
        QSignalSpy closed(state.get(), &CustomerEditState::closeRequested);
        QVERIFY(!test::run(state->updateCustomer()));
        // The screen must not close, since closing is how a successful save ends.
        QCOMPARE(closed.size(), 0);
        QVERIFY(!state->saving());
        QCOMPARE(*notices,
                 QStringList{QStringLiteral("فشل في تحديث البيانات: لم يتم العثور على الحساب، ربما حُذف")});
    }

    void aFailedUpdateSpeaksArabic()
    {
        test::FakeContext fx;
        const QString merchant = fx.addMerchant(QStringLiteral("7701234567"), QStringLiteral("Secret-123"));
        // The row is put straight into the fake backend's table under the merchant's id, so the
        // load finds it and only the later update fails.
        fx.backend.tables[QStringLiteral("customers")].append(RowMap{
            {"id", QStringLiteral("c1")}, {"user_id", merchant}, {"cust_name", QStringLiteral("علي")}});
        CustomerEditState state(fx.context, QStringLiteral("c1"));
        test::run(state.loadCustomerForEdit());
        QVERIFY(state.canSave());
        // Fails the next update on customers and no other. That is why the second press at the end
        // succeeds without clearing anything.
        fx.backend.failNext.insert(QStringLiteral("customers:update"),
                                   Error::of(errc::Network, QStringLiteral("host unreachable")));
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.updateCustomer()));
        // The user sees an Arabic text chosen for the network error, and the backend's English
        // wording does not appear in it.
        QCOMPARE(*notices, QStringList{QStringLiteral("فشل في تحديث البيانات: لا يوجد اتصال بالإنترنت")});
        // The press after it goes through.
        QVERIFY(test::run(state.updateCustomer()));
    }

    void temporaryCopiesGoWithTheScreenButPickedFilesStay()
    {
        EditFixture f(photosIn({1, 3}));
        auto state = f.loaded();
        // The paths are copied out of the state because they are still needed after it has been
        // destroyed.
        const QStringList copies = state->fields().attachments();
        for (const QString& copy : copies) {
            QVERIFY(f.fx.files.exists(copy));
            // The slash is part of the comparison, so a neighbouring directory whose name merely
            // begins the same way would not pass.
            QVERIFY(copy.startsWith(f.fx.files.temporaryDirectory() + QLatin1Char('/')));
        }
        f.fx.files.m_files.insert(QStringLiteral("/pictures/mine.jpg"), jpeg(100, 100, Qt::red));
        // Both kinds of file are now in one list, so the clean-up has to know which ones the load
        // created and cannot just delete every attachment.
        state->setAttachments(QStringList(copies) << QStringLiteral("/pictures/mine.jpg"));
        // Destroying the state is the trigger for the clean-up; no save or close comes before it.
        state.reset();
        for (const QString& copy : copies)
            QVERIFY2(!f.fx.files.exists(copy), qPrintable(copy));
        QVERIFY(f.fx.files.exists(QStringLiteral("/pictures/mine.jpg")));
        // With an empty list both loops above would pass without checking anything. The 2 stands
        // for the photos of slots 1 and 3.
        QCOMPARE(copies.size(), 2);
    }
};

QTEST_GUILESS_MAIN(CustomerEditStateTest)
#include "CustomerEditStateTest.moc"
