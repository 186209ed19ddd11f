// The WhatsApp message after a saved payment: the text from the merchant's template or the
// built-in one, the chat number and link, and the notice for each way it can stop.
#include "receipts/PaymentWhatsApp.h"

#include "support/FakeContext.h"

#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::receipts;

namespace {

// Checks the message text directly, and the whole send through a fake backend and link opener.
// Text cases override parts of the sample receipt built here and compare the finished message;
// sending cases fill a Shop, run the send to its end and read either the opened link or the
// returned notice. The receipt's customer id must match the row that Shop::customer adds, or the
// phone lookup finds nobody.
PaymentReceiptData receipt()
{
    PaymentReceiptData r;
    r.customerId = QStringLiteral("c-1");
    r.customerName = QStringLiteral("سارة");
    r.dueDate = QStringLiteral("2025-08-14");
    r.item = QStringLiteral("ثلاجة");
    r.note = QString();
    r.amountPaid = QStringLiteral("12500.5");
    r.paymentDate = QStringLiteral("2025-07-15");
    r.remainingAfter = QStringLiteral("1037499.5");
    return r;
}

// The defaults agree with receipt(), so a row names only what it varies. Designated initializers
// must follow the declaration order, so moving a field can break the rows that set several.
struct TextCase
{
    QString storedTemplate;
    QString name = QStringLiteral("سارة");
    QString note;
    double amount = 12500.5;
    QString expected;
};

} // namespace

Q_DECLARE_METATYPE(TextCase)

class PaymentWhatsAppTest : public QObject
{
    Q_OBJECT

    struct Shop
    {
        // fx stands before uid because members are initialised in declaration order and uid's
        // initialiser already calls fx.
        test::FakeContext fx;
        QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        // A QVariant lets the row hold a null phone, which is a different case from having no
        // customer row.
        void customer(const QVariant& phone)
        {
            fx.backend.tables[QStringLiteral("customers")].append(
                RowMap{{"id", "c-1"}, {"user_id", uid}, {"cust_phone", phone}});
        }
        void storedTemplate(const QString& text)
        {
            fx.backend.tables[QStringLiteral("WhatsappMesseges_tasded")].append(
                RowMap{{"user_id", uid}, {"messege", text}});
        }
        // Runs the send to completion; an empty result means the chat opened and there is nothing
        // to tell the merchant.
        std::optional<Notice> send()
        {
            return test::run(sendPaymentWhatsApp(fx.context, receipt(), 12500.5));
        }
    };

private slots:
    void text_data()
    {
        QTest::addColumn<TextCase>("c");
        // Both sums are rounded to whole numbers and grouped, 12500.5 to 12,501 and 1037499.5 to
        // 1,037,500, and an empty note gives the no-notes line.
        QTest::newRow("no template: the built-in text, no note")
            << TextCase{.expected = QStringLiteral(
                            "مرحباً سارة،\nتم استلام مبلغ 12,501 من حسابكم.\nالصنف: ثلاجة\n"
                            "تاريخ الدفع: 2025-07-15\nالمبلغ المتبقي: 1,037,500\n"
                            "تاريخ الاستحقاق: 2025-08-14\nلا توجد ملاحظات\nشكراً لتعاملكم معنا.\n")};
        QTest::newRow("blank template: the built-in text with the note") << TextCase{
            .storedTemplate = QStringLiteral(" \n\t "),
            .note = QStringLiteral("دفعة تموز"),
            .expected = QStringLiteral("مرحباً سارة،\nتم استلام مبلغ 12,501 من حسابكم.\nالصنف: ثلاجة\n"
                                       "تاريخ الدفع: 2025-07-15\nالمبلغ المتبقي: 1,037,500\n"
                                       "تاريخ الاستحقاق: 2025-08-14\nدفعة تموز\nشكراً لتعاملكم معنا.\n")};
        // Both occurrences are replaced, and the blanks around a template that has text are kept,
        // though blanks alone count as no template.
        QTest::newRow("a placeholder twice, blanks kept")
            << TextCase{.storedTemplate = QStringLiteral("  @اسم العميل / @اسم العميل  "),
                        .expected = QStringLiteral("  سارة / سارة  ")};
        QTest::newRow("the other payment-date placeholder")
            << TextCase{.storedTemplate = QStringLiteral("@تاريخ التسديد و @تاريخ الدفع"),
                        .expected = QStringLiteral("2025-07-15 و 2025-07-15")};
        // The paid sum comes from the amount argument, since the receipt's own amountPaid still
        // says 12500.5 here.
        QTest::newRow("fraction rounded, thousands")
            << TextCase{.storedTemplate = QStringLiteral("@المبلغ المدفوع"),
                        .amount = 1234567.5,
                        .expected = QStringLiteral("1,234,568")};
        // Placeholders are filled one after another, the name before the item, so an item
        // placeholder inside the name is filled too. Reordering the replacements would change this
        // result.
        QTest::newRow("a later placeholder inside an earlier value")
            << TextCase{.storedTemplate = QStringLiteral("@اسم العميل"),
                        .name = QStringLiteral("سارة @الصنف"),
                        .expected = QStringLiteral("سارة ثلاجة")};
        QTest::newRow("a note of blanks") << TextCase{.storedTemplate = QStringLiteral("[@الملاحظة]"),
                                                      .note = QStringLiteral("   "),
                                                      .expected = QStringLiteral("[لا توجد ملاحظات]")};
    }
    void text()
    {
        QFETCH(TextCase, c);
        PaymentReceiptData r = receipt();
        r.customerName = c.name;
        r.note = c.note;
        QCOMPARE(paymentWhatsAppText(c.storedTemplate, r, c.amount), c.expected);
    }

    // Four spellings of one number that must all reduce to 9647701112233: country code in front,
    // no plus sign and no leading zeros.
    void opensTheChat_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::newRow("stored form") << "+9647701112233";
        QTest::newRow("national with zero") << "07701112233";
        QTest::newRow("two zeros") << "007701112233";
        QTest::newRow("without zero") << "7701112233";
    }
    void opensTheChat()
    {
        QFETCH(QString, phone);
        Shop s;
        s.customer(phone);
        // The & tests the encoding: left raw in the link's query it would end the text value
        // there, and the comparison below would see only the part before it.
        s.storedTemplate(QStringLiteral("شكراً @اسم العميل & تم"));
        QVERIFY(!s.send().has_value());
        QCOMPARE(s.fx.links.opened.size(), 1);
        const QUrl link = s.fx.links.opened.first();
        QCOMPARE(link.path(), QStringLiteral("/9647701112233"));
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("شكراً سارة & تم"));
        // The template is the merchant's own; the customer is read within the merchant's rows.
        const Query read = s.fx.backend.queriesOn(QStringLiteral("customers")).first();
        QCOMPARE(read.filters.size(), 2);
    }

    // A missing phone or an unopened link is a Failure, while a failed read of either table is a
    // Warning with a text of its own.
    void stops_data()
    {
        QTest::addColumn<QVariant>("phone");  // invalid: no customer row
        QTest::addColumn<QString>("failing"); // the table whose read fails
        QTest::addColumn<bool>("opens");      // the outside application takes the link
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const QString noPhone = QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف");
        const QString noData =
            QStringLiteral("⚠️ لا توجد بيانات قسط لإرسال رسالة واتساب");
        const int red = int(Notice::Kind::Failure), orange = int(Notice::Kind::Warning);
        QTest::newRow("no customer row") << QVariant() << "" << true << noPhone << red;
        QTest::newRow("no phone") << QVariant() << "" << true << noPhone << red;
        QTest::newRow("phone of blanks") << QVariant("  ") << "" << true << noPhone << red;
        QTest::newRow("customer unreadable")
            << QVariant("07701112233") << "customers" << true << noData << orange;
        QTest::newRow("template unreadable")
            << QVariant("07701112233") << "WhatsappMesseges_tasded" << true << noData << orange;
        QTest::newRow("link not opened")
            << QVariant("07701112233") << "" << false << QStringLiteral("حدث خطأ أثناء فتح واتساب") << red;
    }
    void stops()
    {
        QFETCH(QVariant, phone);
        QFETCH(QString, failing);
        QFETCH(bool, opens);
        QFETCH(QString, text);
        QFETCH(int, kind);
        Shop s;
        // Two cases carry an invalid phone, so the tag tells them apart: "no phone" still gets a
        // customer row, with a null phone, and "no customer row" gets none.
        if (phone.isValid() || QTest::currentDataTag() == QByteArray("no phone"))
            s.customer(phone);
        // Failures are keyed by table and operation, for example "customers:select".
        if (!failing.isEmpty())
            s.fx.backend.failNext.insert(failing + QStringLiteral(":select"),
                                         Error::of(QLatin1StringView("500"), QStringLiteral("down")));
        // The fake records a link even when it refuses it, so "link not opened" still expects one
        // entry in opened.
        s.fx.links.accept = opens;
        const std::optional<Notice> notice = s.send();
        QVERIFY(notice.has_value());
        QCOMPARE(notice->text(), text);
        QCOMPARE(int(notice->kind()), kind);
        QCOMPARE(notice->seconds(), 4);
        // The chat is tried only with a phone and both reads done.
        QCOMPARE(s.fx.links.opened.size(),
                 failing.isEmpty() && !phone.toString().trimmed().isEmpty() ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(PaymentWhatsAppTest)
#include "PaymentWhatsAppTest.moc"
