// Sharing the receipt picture: to the customer's WhatsApp (the file through the WhatsApp service,
// or the chat link with the caption where WhatsApp is missing) or through the share sheet, and the
// dialog that offers both, one action at a time. Over a real store, so the phone read stays within
// the merchant's own customers, and a real widget as the receipt.
#include "common/PreferenceKeys.h"
#include "core/WhatsApp.h"
#include "receipts/share/ReceiptShareDialog.h"
#include "receipts/share/ReceiptSharing.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyIndicator.h"
#include "ui/OverlayLayer.h"
#include "ui/SnackBar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace velto;
using namespace velto::receipts;

namespace {

// The form WhatsApp links take: country code 964 and the ten digits, without a plus or leading
// zeros. The stored spellings below come down to it.
const QString kNumber = QStringLiteral("9647701234567");
const QString kNoPhone = QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف");
const QString kWhatsAppFailed = QStringLiteral("❌ حدث خطأ أثناء مشاركة الوصل");
const QString kShareFailed = QStringLiteral("❌ حدث خطأ أثناء المشاركة");
const QString kSent = QStringLiteral("✅ تم إرسال الوصل (صورة) عبر واتساب");
const QString kShared = QStringLiteral("✅ تم فتح المشاركة عبر التطبيقات");

// A merchant's store together with a window that shows a small receipt, so the sharing code has a
// real widget to capture. Its helpers pass the same scale, 5.0, wherever a picture is made.
struct Shop : test::MerchantStore
{
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    // A child of the window's page, which owns and deletes it. It stands after window because
    // members are initialised in the order they are declared.
    QWidget* receipt = new QWidget(window.home);

    Shop()
    {
        // The clock is fixed because the file name and the caption both come from it. The tests
        // can then work out the exact path and text.
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(14, 30, 5)));
        // A small stand-in for the receipt view, as a receipt screen shows it.
        receipt->setGeometry(40, 40, 120, 90);
        auto* layout = new QVBoxLayout(receipt);
        layout->addWidget(new QLabel(QStringLiteral("وصل"), receipt));
        receipt->show();
    }

    // Adds a customer of the signed-in merchant and returns its id. A null QVariant stores a null
    // phone, unlike a text of blanks.
    QString customer(const QVariant& phone)
    {
        return test::insertReturningId(
            store.client(), QStringLiteral("customers"),
            RowMap{{"user_id", merchant.id}, {"cust_name", QStringLiteral("علي")}, {"cust_phone", phone}});
    }
    // The path expected for the capture: the fake store's folder and the fixed clock's
    // milliseconds. Captures made at the same clock time share this name.
    QString receiptPath() const
    {
        return QStringLiteral("/tmp/fake/receipt_") + QString::number(store.clock.nowMs()) +
               QStringLiteral(".png");
    }
    // Runs the whole send to its end and returns the notice the merchant would see.
    Notice sendWhatsApp(const QString& customerId)
    {
        return test::run(sendReceiptWhatsApp(fx.context, customerId, receipt, 5.0));
    }
    Notice share() { return test::run(shareReceiptImage(fx.context, receipt, 5.0)); }
    QString caption() const { return receiptCaption(store.clock.now()); }

    // Opens the dialog and returns it once it can be clicked, or null when none is open, so
    // callers check the result before using it.
    ReceiptShareDialog* openDialog(const QString& customerId)
    {
        // The dialog completes its task when it closes; the test follows it through the host.
        showReceiptShareDialog(window.home, fx.context, customerId, receipt, 5.0);
        ReceiptShareDialog* dialog = nullptr;
        // A closed dialog may still be among the window's children, so those in a closed overlay
        // are skipped. This matters when a test opens the dialog twice.
        for (ReceiptShareDialog* open : window.top.findChildren<ReceiptShareDialog*>())
            if (!ui::isInClosedOverlay(open))
                dialog = open;
        if (dialog)
            QTest::qWait(200); // its entrance
        return dialog;
    }
    // An empty text when no snack bar is shown, so that a retried comparison can wait for one to
    // appear.
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
};

struct Phone
{
    QString stored;
};

// A row for the retry test: the cache directories the device reports, and the start of the path
// the second attempt sends.
struct Cache
{
    // No value means that the device gave no list, and an empty list that it gave one without
    // entries. Both lead back to the receipt file.
    std::optional<QStringList> directories;
    QString resent; // "" for the receipt file itself
};

} // namespace

Q_DECLARE_METATYPE(Phone)
Q_DECLARE_METATYPE(Cache)

class ReceiptShareTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsTheFileToTheCustomersNumber_data();
    void sendsTheFileToTheCustomersNumber();
    void aCustomerWithoutPhoneGetsNothing();
    void aFailedSendIsRetriedOnce_data();
    void aFailedSendIsRetriedOnce();
    void withoutWhatsAppTheChatOpensWithTheCaption();
    void failuresOfTheWhatsAppRoad();
    void theShareSheetGetsTheFileCaptionAndSubject();
    void theDialogOffersBothWays();
    void oneActionAtATimeAndCloseAlwaysWorks();
    void theDialogClosesAfterAFailedAction();
};

void ReceiptShareTest::sendsTheFileToTheCustomersNumber_data()
{
    QTest::addColumn<Phone>("p");
    // Without the blank and the dash this is 07701234567. The leading zero gives way to 964, which
    // makes 9647701234567.
    QTest::newRow("zero, groups with blanks and a dash") << Phone{QStringLiteral("0770 123-4567")};
    QTest::newRow("ten digits") << Phone{QStringLiteral("7701234567")};
    // Here the two zeros stand before a local number with no country code, so dropping them is not
    // enough: 964 has to be added as well.
    QTest::newRow("two zeros and a blank") << Phone{QStringLiteral("00 7701234567")};
    // The country code is already there, so only the plus goes. Adding 964 again would give a
    // wrong number.
    QTest::newRow("international with plus") << Phone{QStringLiteral("+9647701234567")};
    QTest::newRow("surrounded by blanks") << Phone{QStringLiteral("  07701234567 ")};
}

void ReceiptShareTest::sendsTheFileToTheCustomersNumber()
{
    QFETCH(Phone, p);
    Shop shop;
    const Notice notice = shop.sendWhatsApp(shop.customer(p.stored));
    QCOMPARE(notice.text(), kSent);
    QCOMPARE(notice.kind(), Notice::Kind::Success);
    QCOMPARE(shop.fx.whatsAppFiles.sends.size(), 1);
    // A list with the one receipt file, although the service takes several.
    QCOMPARE(shop.fx.whatsAppFiles.sends.first().first, QStringList{shop.receiptPath()});
    QCOMPARE(shop.fx.whatsAppFiles.sends.first().second, kNumber);
    // The picture is the receipt at five times its size, not resized.
    QImage picture;
    // Read from the fake file store by the path that was sent, so the check covers the file handed
    // to WhatsApp.
    QVERIFY(picture.loadFromData(shop.fx.files.m_files.value(shop.receiptPath()), "PNG"));
    // The receipt is 120 by 90, and five times that is 600 by 450.
    QCOMPARE(picture.size(), QSize(600, 450));
    QVERIFY(shop.fx.links.opened.isEmpty());
}

void ReceiptShareTest::aCustomerWithoutPhoneGetsNothing()
{
    Shop shop;
    const QString other = shop.store.merchant(QStringLiteral("00000000-0000-0000-0000-0000000000b2"));
    // This customer has a valid phone, so the no-phone notice below shows that the number was not
    // read across merchants.
    const QString foreign =
        shop.store.seed(QStringLiteral("customers"), RowMap{{"user_id", other},
                                                            {"cust_name", QStringLiteral("سعد")},
                                                            {"cust_phone", QStringLiteral("07801112222")}});
    // Four ways to have no usable phone: blanks, null, an id that no customer has, and a customer
    // of another merchant. The same notice answers each, so it does not reveal which one it was.
    const QStringList customers{shop.customer(QStringLiteral("   ")), shop.customer(QVariant()),
                                QStringLiteral("00000000-0000-0000-0000-00000000dead"), foreign};
    for (const QString& id : customers) {
        const Notice notice = shop.sendWhatsApp(id);
        QCOMPARE(notice.text(), kNoPhone);
        QCOMPARE(notice.kind(), Notice::Kind::Failure);
    }
    // Nothing was captured, written, sent or opened.
    QVERIFY(shop.fx.files.m_files.isEmpty());
    QVERIFY(shop.fx.whatsAppFiles.sends.isEmpty());
    QVERIFY(shop.fx.links.opened.isEmpty());
}

void ReceiptShareTest::aFailedSendIsRetriedOnce_data()
{
    QTest::addColumn<Cache>("c");
    // The first directory is used for the copy and the second is left alone. The copy keeps the
    // receipt_ name with the clock's milliseconds.
    QTest::newRow("copied to the first cache directory")
        << Cache{QStringList{QStringLiteral("/cache/a"), QStringLiteral("/cache/b")},
                 QStringLiteral("/cache/a/receipt_")};
    QTest::newRow("no cache directories") << Cache{std::nullopt, QString()};
    QTest::newRow("an empty list") << Cache{QStringList(), QString()};
}

void ReceiptShareTest::aFailedSendIsRetriedOnce()
{
    QFETCH(Cache, c);
    Shop shop;
    shop.fx.files.cacheDirectories = c.directories;
    // The fake refuses one send and takes the next, and it records both, which is why two sends
    // are counted below.
    shop.fx.whatsAppFiles.failSends = 1;
    const Notice notice = shop.sendWhatsApp(shop.customer(QStringLiteral("07701234567")));
    QCOMPARE(notice.text(), kSent);
    // An empty resent stands for the receipt file itself. Otherwise the directory and name start
    // are completed with the clock's milliseconds.
    const QString resent =
        c.resent.isEmpty() ? shop.receiptPath()
                           : c.resent + QString::number(shop.store.clock.nowMs()) + QStringLiteral(".png");
    QCOMPARE(shop.fx.whatsAppFiles.sends.size(), 2);
    QCOMPARE(shop.fx.whatsAppFiles.sends.at(0).first, QStringList{shop.receiptPath()});
    QCOMPARE(shop.fx.whatsAppFiles.sends.at(1).first, QStringList{resent});
    QCOMPARE(shop.fx.whatsAppFiles.sends.at(1).second, kNumber);
    // The copy holds the same picture.
    QCOMPARE(shop.fx.files.m_files.value(resent), shop.fx.files.m_files.value(shop.receiptPath()));
    // Two missing files would also compare equal above, as empty bytes. This shows that there is a
    // picture.
    QVERIFY(!shop.fx.files.m_files.value(resent).isEmpty());

    // A second failure fails the whole action, and the receipt file stays.
    test::DiagCapture diag;
    // Enough refusals for the first attempt and its retry. With the two sends from before that
    // makes four, so there is no third attempt.
    shop.fx.whatsAppFiles.failSends = 2;
    const Notice failed = shop.sendWhatsApp(shop.customer(QStringLiteral("07701234567")));
    QCOMPARE(failed.text(), kWhatsAppFailed);
    QCOMPARE(failed.kind(), Notice::Kind::Failure);
    // One line for the whole action: the first refusal alone is not reported, as long as the retry
    // follows.
    QCOMPARE(diag.lines, QStringList{QStringLiteral("❌ واتساب: send refused")});
    QCOMPARE(shop.fx.whatsAppFiles.sends.size(), 4);
    QVERIFY(shop.fx.files.exists(shop.receiptPath()));
}

void ReceiptShareTest::withoutWhatsAppTheChatOpensWithTheCaption()
{
    Shop shop;
    // The service is there but the application is not, which is a different road from a machine
    // without the service.
    shop.fx.whatsAppFiles.installed = false;
    const Notice notice = shop.sendWhatsApp(shop.customer(QStringLiteral("+9647701234567")));
    QCOMPARE(notice.text(),
             QStringLiteral("⚠️ واتساب غير منصّب. فتحنا محادثة عبر wa.me"));
    QCOMPARE(notice.kind(), Notice::Kind::Warning);
    // A chat link carries text and no file, so the picture is not sent here and the notice is a
    // warning rather than a success.
    QVERIFY(shop.fx.whatsAppFiles.sends.isEmpty());
    QCOMPARE(shop.fx.links.opened.size(), 1);
    const QUrl link = shop.fx.links.opened.first();
    QCOMPARE(link.host(), QStringLiteral("wa.me"));
    QCOMPARE(link.path(), QLatin1Char('/') + kNumber);
    // The caption holds a line break and Arabic text, which a link carries encoded, so it is
    // decoded fully before comparing.
    QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), shop.caption());
    QCOMPARE(link, buildWhatsAppLink(kNumber, shop.caption(), shop.fx.context.settings.whatsAppHost));
}

void ReceiptShareTest::failuresOfTheWhatsAppRoad()
{
    // One shop serves the cases in turn, and settings from an earlier case stay until they are
    // changed. The order of the steps therefore matters.
    Shop shop;
    const QString customer = shop.customer(QStringLiteral("07701234567"));
    test::DiagCapture diag;

    // The chat link not taken by any application.
    shop.fx.whatsAppFiles.installed = false;
    shop.fx.links.accept = false;
    QCOMPARE(shop.sendWhatsApp(customer).text(), kWhatsAppFailed);
    // The service cannot say whether WhatsApp is there.
    shop.fx.whatsAppFiles.installedFailure = QStringLiteral("service gone");
    QCOMPARE(shop.sendWhatsApp(customer).text(), kWhatsAppFailed);
    // A machine without the service.
    shop.fx.context.whatsAppFiles = nullptr;
    QCOMPARE(shop.sendWhatsApp(customer).text(), kWhatsAppFailed);
    QCOMPARE(diag.lines.size(), 3);
    QCOMPARE(diag.lines.at(0), QStringLiteral("❌ واتساب: تعذر فتح واتساب"));
    QCOMPARE(diag.lines.at(1), QStringLiteral("❌ واتساب: service gone"));
    // Only the prefix is compared for a machine without the service; the rest of the wording is
    // left open.
    QVERIFY(diag.lines.at(2).startsWith(QStringLiteral("❌ واتساب: ")));

    // The receipt is not on screen: nothing is written.
    shop.fx.context.whatsAppFiles = &shop.fx.whatsAppFiles;
    // The calls above may have left pictures, so the store is emptied first and the last check
    // speaks for this call alone.
    shop.fx.files.m_files.clear();
    shop.receipt->hide();
    const Notice notice = shop.sendWhatsApp(customer);
    QCOMPARE(notice.text(), kWhatsAppFailed);
    QCOMPARE(notice.kind(), Notice::Kind::Failure);
    // The service is still set to fail with "service gone", yet the missing receipt is reported.
    // The capture therefore comes before WhatsApp is asked for.
    QCOMPARE(diag.lines.last(), QStringLiteral("❌ واتساب: لم يتم العثور على previewKey لالتقاط الوصل"));
    QVERIFY(shop.fx.files.m_files.isEmpty());
}

void ReceiptShareTest::theShareSheetGetsTheFileCaptionAndSubject()
{
    Shop shop;
    const Notice notice = shop.share();
    QCOMPARE(notice.text(), kShared);
    QCOMPARE(notice.kind(), Notice::Kind::Success);
    QCOMPARE(shop.fx.share.shares.size(), 1);
    // A reference into the fake's list, good until the list changes. It is not used after the next
    // share below.
    const test::FakeShareSheet::Share& shared = shop.fx.share.shares.first();
    QCOMPARE(shared.files.size(), 1);
    QCOMPARE(shared.files.first().path, shop.receiptPath());
    QCOMPARE(shared.files.first().mimeType, QStringLiteral("image/png"));
    // 14:30:05 is printed on the twelve-hour clock as 02:30 PM, without its seconds. The morning
    // time further down keeps its leading zero, 09:05 AM.
    QCOMPARE(shared.text, QStringLiteral("🧾 وصل دفع\nالتاريخ: 2025/07/15 – 02:30 PM"));
    QCOMPARE(shared.subject, QStringLiteral("وصل الدفع"));
    QVERIFY(shop.fx.files.exists(shop.receiptPath()));
    QCOMPARE(receiptCaption(QDateTime(QDate(2025, 1, 2), QTime(9, 5))),
             QStringLiteral("🧾 وصل دفع\nالتاريخ: 2025/01/02 – 09:05 AM"));

    // Saved in a folder that nothing opened: the merchant is told where the picture is.
    shop.fx.share.leftIn = QStringLiteral("/home/merchant/Documents/Velto");
    const Notice left = shop.share();
    QCOMPARE(left.kind(), Notice::Kind::Warning);
    QCOMPARE(left.text(), QStringLiteral("📁 تم حفظ صورة الوصل في المجلد: /home/merchant/Documents/Velto"));
    // Reset so that the failures below are not answered with the folder notice.
    shop.fx.share.leftIn.reset();

    // A failing sheet, and a machine without one.
    test::DiagCapture diag;
    shop.fx.share.failure = QStringLiteral("share refused");
    const Notice failed = shop.share();
    QCOMPARE(failed.text(), kShareFailed);
    QCOMPARE(failed.kind(), Notice::Kind::Failure);
    QCOMPARE(diag.lines, QStringList{QStringLiteral("❌ مشاركة عامة: share refused")});
    shop.fx.context.share = nullptr;
    QCOMPARE(shop.share().text(), kShareFailed);

    // The receipt is not on screen: nothing is written or shared.
    shop.fx.context.share = &shop.fx.share;
    shop.fx.share.shares.clear();
    shop.fx.files.m_files.clear();
    shop.receipt->hide();
    QCOMPARE(shop.share().text(), kShareFailed);
    QVERIFY(shop.fx.share.shares.isEmpty());
    // The text is the same as for a refusing sheet, so the empty lists are what show that the
    // action stopped before writing.
    QVERIFY(shop.fx.files.m_files.isEmpty());
}

void ReceiptShareTest::theDialogOffersBothWays()
{
    Shop shop;
    ReceiptShareDialog* dialog = shop.openDialog(shop.customer(QStringLiteral("07701234567")));
    QVERIFY(dialog);
    QStringList texts;
    // Empty labels are left out, since they would add nothing to the texts looked for below.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    for (const QString& text :
         {QStringLiteral("خيارات المشاركة"), QStringLiteral("اختر نوع مشاركة الفاتورة"),
          QStringLiteral("مشاركة على واتساب"), QStringLiteral("إرسال صورة الوصل مباشرة"),
          QStringLiteral("مشاركة"), QStringLiteral("إرسال صورة الوصل عبر أي تطبيق")})
        QVERIFY2(texts.contains(text), qPrintable(text));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("إلغاء"));
    QCOMPARE(dialog->badgeDiameter(ReceiptShareDialog::Option::WhatsApp), 40.0);
    // Every text is whole: no label is narrower than its text.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    test::shoot(&shop.window.top, QStringLiteral("receipt-share-dialog"));

    // A tap on the barrier leaves it open; "إلغاء" closes it.
    ui::OverlayLayer* layer = shop.window.host->topLayer();
    QVERIFY(layer);
    // A point in the corner of the layer, outside the dialog. The short wait after it gives a
    // wrongly started closing time to show in the count.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(50);
    QCOMPARE(shop.window.host->modalCount(), 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Closing takes a moment, so the count is retried until it reaches zero.
    QTRY_COMPARE(shop.window.host->modalCount(), 0);
    QVERIFY(shop.fx.whatsAppFiles.sends.isEmpty());
    QVERIFY(shop.fx.share.shares.isEmpty());
}

void ReceiptShareTest::oneActionAtATimeAndCloseAlwaysWorks()
{
    Shop shop;
    // The share sheet stays open a while.
    shop.fx.share.answerAfterMs = 800;
    ReceiptShareDialog* dialog = shop.openDialog(shop.customer(QStringLiteral("07701234567")));
    QVERIFY(dialog);
    QPushButton* share = dialog->optionRow(ReceiptShareDialog::Option::AnyApplication);
    QPushButton* whatsApp = dialog->optionRow(ReceiptShareDialog::Option::WhatsApp);
    QTest::mouseClick(share, Qt::LeftButton);
    // Checked right after the click: both rows have to be locked before the sheet answers, or a
    // quick second tap could start another action.
    QVERIFY(dialog->isBusy(ReceiptShareDialog::Option::AnyApplication));
    QVERIFY(!share->isEnabled());
    QVERIFY(!whatsApp->isEnabled());
    // The running row's icon grows and spins.
    QTRY_COMPARE(dialog->badgeDiameter(ReceiptShareDialog::Option::AnyApplication), 48.0);
    QCOMPARE(dialog->badgeDiameter(ReceiptShareDialog::Option::WhatsApp), 40.0);
    auto* spinner = share->findChild<ui::BusyIndicator*>();
    QVERIFY(spinner && spinner->isVisible() && spinner->isSpinning());
    // The idle row has an indicator too, hidden until that row runs, so the result is used without
    // a null check.
    QVERIFY(!whatsApp->findChild<ui::BusyIndicator*>()->isVisible());
    test::shoot(&shop.window.top, QStringLiteral("receipt-share-dialog-busy"));

    // Neither row starts a second action.
    QTest::mouseClick(whatsApp, Qt::LeftButton);
    QTest::mouseClick(share, Qt::LeftButton);
    QVERIFY(!dialog->isBusy(ReceiptShareDialog::Option::WhatsApp));
    // The sheet was asked once, by the first click. The two clicks on locked rows added nothing.
    QCOMPARE(shop.fx.share.shares.size(), 1);

    // The close icon still closes it; the action goes on and tells its outcome on the screen.
    QVERIFY(dialog->closeButton()->isEnabled());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTRY_COMPARE(shop.window.host->modalCount(), 0);
    // The dialog is gone by now, so the outcome has to reach the screen's own host. The retry
    // waits for the delayed answer.
    QTRY_COMPARE(shop.snackText(), kShared);
    QCOMPARE(shop.fx.share.shares.size(), 1);
    QVERIFY(shop.fx.whatsAppFiles.sends.isEmpty());
}

void ReceiptShareTest::theDialogClosesAfterAFailedAction()
{
    Shop shop;
    // A phone of blanks makes the WhatsApp row fail without any fault set in the fakes.
    const QString customer = shop.customer(QStringLiteral("  "));
    ReceiptShareDialog* dialog = shop.openDialog(customer);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->optionRow(ReceiptShareDialog::Option::WhatsApp), Qt::LeftButton);
    QTRY_COMPARE(shop.window.host->modalCount(), 0);
    // Compared without a retry: the notice has to be on the screen by the time the dialog has
    // closed.
    QCOMPARE(shop.snackText(), kNoPhone);
    QCOMPARE(shop.window.host->currentSnackBar()->options().style, ui::SnackBarOptions::Style::Red);

    // And after a success.
    shop.fx.share.answerAfterMs = 1;
    // The earlier dialog is not used again. The same customer serves here, because the share sheet
    // needs no phone.
    dialog = shop.openDialog(customer);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->optionRow(ReceiptShareDialog::Option::AnyApplication), Qt::LeftButton);
    QTRY_COMPARE(shop.window.host->modalCount(), 0);
    QTRY_COMPARE(shop.snackText(), kShared);
    QCOMPARE(shop.window.host->currentSnackBar()->options().style, ui::SnackBarOptions::Style::Green);
}

// The tests show real widgets, so a full application object is needed.
QTEST_MAIN(ReceiptShareTest)
#include "ReceiptShareTest.moc"
