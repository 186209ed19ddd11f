// The new-account form's save: what the row holds, the photo slots by list position, the name
// check and a failed insert, against the embedded store (a signed-in merchant) or the fake backend.
#include "customers/CustomerFormState.h"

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

using namespace velto;
using namespace velto::customers;

namespace {

// A merchant signed in on the embedded store, its id stored, and the form over it.
struct SignedInStore
{
    // Members are initialised in this order, and fx is built from the store's client, preferences
    // and clock, so the store has to come first. It is also destroyed last, after the context that
    // uses it.
    test::StoreFixture store;
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    QString merchantId;

    SignedInStore()
    {
        merchantId = test::signUpMerchant(store.client(), QStringLiteral("7701234567")).id;
        // A save takes the merchant from this preference; with no id stored there it returns false
        // and sends nothing, as withoutAStoredMerchantNothingIsSent shows.
        test::must(store.prefs.setText(prefkey::UserID, merchantId), "store the merchant");
    }

    // Every stored customer row of the merchant, photo slots included.
    RowList customers() { return store.rows(test::StoreFixture::from(QStringLiteral("customers")).select()); }
};

// Encodes a plain one-colour picture in memory, so that the fake file store can serve it under a
// made-up path. The save call needs the format by name, because a buffer has no file suffix to
// take it from.
QByteArray imageFile(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A photo slot holds the base64 text of a JPEG. Text that does not decode gives a null image,
// whose size is 0 by 0, so a comparison of sizes fails on it.
QImage storedImage(const RowMap& row, const QString& column)
{
    return QImage::fromData(QByteArray::fromBase64(row.text(column).toLatin1()), "JPEG");
}

} // namespace

class CustomerFormStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyANameGivesEmptyTextsAndNoPhotos_data()
    {
        QTest::addColumn<QString>("chosenType");
        // An empty type stands for a form whose type was left alone; the test then skips
        // setAccountType and expects kCustomerAccount in the row.
        QTest::newRow("customer, as the form starts") << QString();
        QTest::newRow("supplier tapped") << kSupplierAccount;
    }
    void onlyANameGivesEmptyTextsAndNoPhotos()
    {
        QFETCH(QString, chosenType);
        SignedInStore s;
        // fx shares this clock, so the form reads the time set here. The early hour matters: on a
        // machine at UTC+3 a conversion to UTC would write 2025-03-04T22:30:15 and miss the prefix
        // checked at the end.
        s.store.clock.set(QDateTime(QDate(2025, 3, 5), QTime(1, 30, 15, 250)));
        CustomerFormState form(s.fx.context);
        QSignalSpy closed(&form, &CustomerFormState::closeRequested);
        form.setField(QStringLiteral("cust_name"), QStringLiteral("  سارة علي "));
        if (!chosenType.isEmpty())
            form.setAccountType(chosenType);

        QVERIFY(test::run(form.saveNewCustomer()));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!form.saving());
        const RowList rows = s.customers();
        QCOMPARE(rows.size(), 1);
        const RowMap& row = rows.first();
        QCOMPARE(row.text(QStringLiteral("cust_name")), QStringLiteral("سارة علي"));
        // mid(1) leaves out the first column, which has to be cust_name, the one field filled in
        // above. The others must be stored as empty text and not as null, hence the separate null
        // check. Unused photo slots go the other way and stay null.
        for (const QString& column : personalFieldColumns().mid(1)) {
            QVERIFY2(!row.value(column).isNull(), qPrintable(column));
            QCOMPARE(row.text(column), QString());
        }
        for (const QString& column : attachmentSlotColumns())
            QVERIFY2(row.value(column).isNull(), qPrintable(column));
        QCOMPARE(row.text(QStringLiteral("type")), chosenType.isEmpty() ? kCustomerAccount : chosenType);
        QCOMPARE(row.text(QStringLiteral("user_id")), s.merchantId);
        // The local time as typed on the device, no zone: read back it is the same moment.
        const QString created = row.text(QStringLiteral("created_at"));
        QVERIFY2(created.startsWith(QLatin1String("2025-03-05T01:30:15")), qPrintable(created));
    }

    void nameCheckLooksAtTheTextAsTyped()
    {
        SignedInStore s;
        CustomerFormState form(s.fx.context);
        QVERIFY(!test::run(form.saveNewCustomer()));
        QCOMPARE(form.fields().nameError(), QStringLiteral("الرجاء إدخال الاسم"));
        QVERIFY(s.customers().isEmpty());

        // Typing a name takes the message away at once; clearing it again brings none back
        // before the next press.
        form.setField(QStringLiteral("cust_name"), QStringLiteral("س"));
        QCOMPARE(form.fields().nameError(), QString());
        form.setField(QStringLiteral("cust_name"), QString());
        QCOMPARE(form.fields().nameError(), QString());

        // Spaces pass the check, and are stored as empty text; the message goes with the press.
        form.setField(QStringLiteral("cust_name"), QStringLiteral("   "));
        form.setField(QStringLiteral("cust_phone"), QStringLiteral(" 0770 "));
        QVERIFY(test::run(form.saveNewCustomer()));
        QCOMPARE(form.fields().nameError(), QString());
        const RowList rows = s.customers();
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows.first().value(QStringLiteral("cust_name")).isNull());
        QCOMPARE(rows.first().text(QStringLiteral("cust_name")), QString());
        QCOMPARE(rows.first().text(QStringLiteral("cust_phone")), QStringLiteral("0770"));
    }

    void withoutAStoredMerchantNothingIsSent()
    {
        // This context has no merchant added and no id stored. The name is filled in so that the
        // name check cannot be what stops the save.
        test::FakeContext fx;
        CustomerFormState form(fx.context);
        form.setField(QStringLiteral("cust_name"), QStringLiteral("علي"));
        QVERIFY(!test::run(form.saveNewCustomer()));
        QVERIFY(fx.backend.queries.isEmpty());
        QVERIFY(!form.saving());
    }

    void photosKeepTheirListPositions()
    {
        SignedInStore s;
        CustomerFormState form(s.fx.context);
        form.setField(QStringLiteral("cust_name"), QStringLiteral("علي"));
        QStringList files;
        for (int i = 1; i <= 4; ++i) {
            const QString path = QStringLiteral("/pictures/%1.png").arg(i);
            s.fx.files.m_files.insert(path, imageFile(1000, 500));
            files.append(path);
        }
        form.setAttachments(files);
        QVERIFY(form.attachmentsAdded());
        // files.at(1) is /pictures/2.png, the second path, so image2 is the slot that must stay
        // null. The third and fourth photos keep image3 and image4 rather than moving up, and one
        // missing file does not fail the save.
        s.fx.files.m_files.remove(files.at(1)); // deleted after it was picked

        QVERIFY(test::run(form.saveNewCustomer()));
        // The row is copied, because the list returned by customers() is a temporary that is gone
        // after this statement.
        const RowMap row = s.customers().first();
        QVERIFY(!row.text(QStringLiteral("image1")).isEmpty());
        QVERIFY(row.value(QStringLiteral("image2")).isNull());
        QVERIFY(!row.text(QStringLiteral("image3")).isEmpty());
        QVERIFY(!row.text(QStringLiteral("image4")).isEmpty());
        for (int slot = 5; slot <= kAttachmentSlots; ++slot)
            QVERIFY(row.value(attachmentSlotColumn(slot)).isNull());
    }

    void aNarrowPhotoIsStoredEightHundredWide()
    {
        SignedInStore s;
        CustomerFormState form(s.fx.context);
        form.setField(QStringLiteral("cust_name"), QStringLiteral("علي"));
        // 200 by 150 is enlarged by 4 to reach the width of 800, and the height follows in
        // proportion: 150 * 4 = 600.
        s.fx.files.m_files.insert(QStringLiteral("/pictures/small.jpg"), imageFile(200, 150, "JPEG"));
        form.setAttachments({QStringLiteral("/pictures/small.jpg")});
        QVERIFY(test::run(form.saveNewCustomer()));
        const QImage stored = storedImage(s.customers().first(), QStringLiteral("image1"));
        QCOMPARE(stored.size(), QSize(800, 600));
    }

    void aFailedInsertKeepsEverythingForTheNextPress()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("7701234567"), QStringLiteral("Secret-123"));
        // Fails one insert into customers; the entry is used up by the first press, so the second
        // goes through. The error carries a code and an English text, and the checks below follow
        // the two separately.
        fx.backend.failNext.insert(QStringLiteral("customers:insert"),
                                   Error::of(errc::Network, QStringLiteral("connection refused")));
        test::DiagCapture diag;
        CustomerFormState form(fx.context);
        const auto notices = test::noticesOf(&form);
        QSignalSpy closed(&form, &CustomerFormState::closeRequested);
        form.setField(QStringLiteral("cust_name"), QStringLiteral("علي"));
        form.setField(QStringLiteral("spon_name"), QStringLiteral("حسن"));
        form.setAccountType(kSupplierAccount);
        form.setAttachments({QStringLiteral("/pictures/1.png")});

        QVERIFY(!test::run(form.saveNewCustomer()));
        QCOMPARE(*notices, QStringList{QStringLiteral("فشل في حفظ البيانات: لا يوجد اتصال بالإنترنت")});
        QVERIFY(diag.text().contains(QStringLiteral("❌ فشل في حفظ العميل: ")));
        // The Network code becomes the Arabic reason in the notice; the backend's own text must
        // not reach the user.
        QVERIFY(!notices->first().contains(QLatin1String("connection refused")));
        QCOMPARE(closed.size(), 0);
        QVERIFY(!form.saving());
        QCOMPARE(form.fields().field(QStringLiteral("spon_name")), QStringLiteral("حسن"));
        QCOMPARE(form.fields().accountType(), kSupplierAccount);
        QCOMPARE(form.fields().attachments().size(), 1);

        // Nothing is entered again: the second press works from the same form, and the single
        // stored row carries the sponsor and type set before the failure.
        QVERIFY(test::run(form.saveNewCustomer()));
        QCOMPARE(closed.size(), 1);
        const RowList stored = fx.backend.tables.value(QStringLiteral("customers"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().text(QStringLiteral("spon_name")), QStringLiteral("حسن"));
        QCOMPARE(stored.first().text(QStringLiteral("type")), kSupplierAccount);
    }

    void aSecondPressWhileSavingDoesNothing()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("7701234567"), QStringLiteral("Secret-123"));
        // The delay keeps the first insert pending while the second press is made.
        fx.backend.latencyMs = 30;
        CustomerFormState form(fx.context);
        form.setField(QStringLiteral("cust_name"), QStringLiteral("علي"));
        // The task is held, not awaited. It starts running at the call and returns at its first
        // wait, so saving() is already true on the next line.
        auto first = form.saveNewCustomer();
        QVERIFY(form.saving());
        QVERIFY(!test::run(form.saveNewCustomer()));
        QVERIFY(test::run(std::move(first)));
        QCOMPARE(fx.backend.queriesOn(QStringLiteral("customers"), QueryKind::Insert).size(), 1);
    }
};

QTEST_GUILESS_MAIN(CustomerFormStateTest)
#include "CustomerFormStateTest.moc"
