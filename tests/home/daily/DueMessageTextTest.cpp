// The due message of one installment row: the placeholders and the built-in text, the chat link for
// every way a phone is stored, the call link, and what stops the message before anything opens.
#include "home/lists/DueMessageText.h"

#include "support/FakeContext.h"

#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::home;

namespace {

// The fixed moment for the overdue figures in the template cases: five days before the default
// contract falls due. The link and failure tests take their time from the fake context instead.
const QDateTime kNow(QDate(2025, 7, 15), QTime(10, 0));

// Builds a list row with its customer nested under "customers". Entries of extra are laid over the
// defaults key by key, so passing "customers" replaces the whole nested row and does not merge
// into it.
RowMap contract(const QVariantMap& extra = {})
{
    // The fraction makes rounding visible: 1234567.6 has to appear in the texts as 1,234,568.
    RowMap row{{"id", QStringLiteral("c1")},
               {"item_type", QStringLiteral("ثلاجة")},
               {"remaining_amount", 1234567.6},
               {"monthly_payment", 50000},
               {"due_date", QStringLiteral("2025-07-20")},
               {"customers", QVariant::fromValue(RowMap{{"id", QStringLiteral("k1")},
                                                        {"cust_name", QStringLiteral("علي حسن")},
                                                        {"cust_phone", QStringLiteral("07701234567")}})}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        // An invalid QVariant means that the column is absent. With {{"item_type", QVariant()}}
        // the item is removed, and the text has to fall back to "بدون صنف".
        if (it.value().isValid())
            row.insert(it.key(), it.value());
        else
            row.remove(it.key());
    }
    return row;
}

// Gives the message as plain text, with %26 and %2B turned back into & and +. A link without the
// parameter gives an empty string.
QString messageOf(const QUrl& link)
{
    return QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
}

// The row member holds overrides for contract(), and customer is the name handed straight to
// dueMessageText, not the one nested in the row. An empty expected does not ask for an empty
// message: it selects the checks on the built-in text.
struct TextCase
{
    const char* name;
    QString storedTemplate;
    QVariantMap row;
    QString customer;
    QString expected;
};

} // namespace

Q_DECLARE_METATYPE(TextCase)

class DueMessageTextTest : public QObject
{
    Q_OBJECT
private slots:
    void fillsTheTemplate_data();
    void fillsTheTemplate();
    void linksToTheNationalNumber_data();
    void linksToTheNationalNumber();
    void stopsWithoutPhoneOrOnAFailedRead();
    void callsTheStoredDigitsOnly();
};

void DueMessageTextTest::fillsTheTemplate_data()
{
    QTest::addColumn<TextCase>("c");
    // The seven placeholders parted by bars, so a figure's place in the result tells which
    // placeholder produced it.
    const QString all =
        QStringLiteral("@اسم العميل|@تاريخ الاستحقاق|@المبلغ المتبقي|@الصنف|@عدد الاشهر المستحقة|"
                       "@المبلغ المستحق الكلي|@القسط الشهري");
    // Due on 2025-04-10 with the clock at 2025-07-15 gives 3 months, and 3 × 50,000 is 150,000. A
    // template of nothing but blanks counts as none and brings the built-in text, while blanks
    // around real words are kept. Amounts stored as text are read with their commas, so
    // "1,500,000" stays as it is, and "x" becomes 0. A due date with a time is cut to its day, but
    // one that is no date is shown as stored.
    const QList<TextCase> cases{
        // Not yet overdue: one month and the monthly payment are asked for.
        {"not overdue",
         {},
         {},
         QStringLiteral("علي حسن"),
         QStringLiteral("أهلاً بالعميل المحترم: علي حسن\nيرجى تسديد ما بذمتكم من ديون.\nالصنف: ثلاجة\n"
                        "المبلغ المتبقي: 1,234,568\nتاريخ الاستحقاق: 2025-07-20\nالأشهر المتأخرة: 1\n"
                        "المبلغ المستحق: 50,000\nالقسط الشهري: 50,000")},
        {"three months late",
         QStringLiteral("@عدد الاشهر المستحقة × @القسط الشهري = @المبلغ المستحق الكلي"),
         {{"due_date", QStringLiteral("2025-04-10")}},
         QStringLiteral("علي"),
         QStringLiteral("3 × 50,000 = 150,000")},
        {"blank template", QStringLiteral("  \n\t "), {}, QStringLiteral("علي"), QString()},
        {"outer blanks kept, every occurrence",
         QStringLiteral("  @الصنف و@الصنف \n"),
         {},
         QStringLiteral("علي"),
         QStringLiteral("  ثلاجة وثلاجة \n")},
        {"no item",
         QStringLiteral("@الصنف"),
         {{"item_type", QVariant()}},
         QStringLiteral("علي"),
         QStringLiteral("بدون صنف")},
        {"due date as stored",
         QStringLiteral("@تاريخ الاستحقاق"),
         {{"due_date", QStringLiteral("قريباً")}},
         QStringLiteral("علي"),
         QStringLiteral("قريباً")},
        {"due date with time",
         QStringLiteral("@تاريخ الاستحقاق"),
         {{"due_date", QStringLiteral("2025-08-01T00:00:00.000")}},
         QStringLiteral("علي"),
         QStringLiteral("2025-08-01")},
        {"amounts as text",
         QStringLiteral("@المبلغ المتبقي/@القسط الشهري"),
         {{"remaining_amount", QStringLiteral("1,500,000")}, {"monthly_payment", QStringLiteral("x")}},
         QStringLiteral("علي"),
         QStringLiteral("1,500,000/0")},
        // The name goes in first, so a placeholder inside it is replaced later.
        {"placeholder in the name",
         QStringLiteral("@اسم العميل"),
         {},
         QStringLiteral("أبو @الصنف"),
         QStringLiteral("أبو ثلاجة")},
        {"every placeholder, twice",
         all + QLatin1Char('\n') + all,
         {},
         QStringLiteral("علي"),
         QStringLiteral(
             "علي|2025-07-20|1,234,568|ثلاجة|1|50,000|50,000\nعلي|2025-07-20|1,234,568|ثلاجة|1|50,000|"
             "50,000")},
    };
    // Each case is copied into the table, so the local list may go once this method returns.
    for (const TextCase& c : cases)
        QTest::newRow(c.name) << c;
}

void DueMessageTextTest::fillsTheTemplate()
{
    QFETCH(TextCase, c);
    const QString text = dueMessageText(c.storedTemplate, c.customer, dueFigures(contract(c.row), kNow));
    if (c.expected.isEmpty()) {
        // The built-in text, filled.
        QVERIFY(text.startsWith(QStringLiteral("أهلاً بالعميل المحترم: علي\n")));
        // A remaining @ would mean that a placeholder of the built-in text was not filled.
        QVERIFY(!text.contains(QLatin1Char('@')));
        // Seven line breaks make eight lines, the same shape as the full text spelled out in the
        // "not overdue" case.
        QCOMPARE(text.count(QLatin1Char('\n')), 7);
    } else {
        QCOMPARE(text, c.expected);
    }
}

void DueMessageTextTest::linksToTheNationalNumber_data()
{
    // The rows are spellings of one number, so the test compares them with one fixed path. The
    // national 0 has to give way to 964, as 07701234567 becomes 9647701234567, and a prefix
    // already there must not be doubled.
    QTest::addColumn<QString>("phone");
    QTest::newRow("+964 with blanks") << QStringLiteral("+964 770 123 4567");
    QTest::newRow("00964") << QStringLiteral("009647701234567");
    QTest::newRow("leading 0") << QStringLiteral("07701234567");
    QTest::newRow("leading 0, groups") << QStringLiteral(" 0770 123 4567 ");
    QTest::newRow("ten digits") << QStringLiteral("7701234567");
}

void DueMessageTextTest::linksToTheNationalNumber()
{
    QFETCH(QString, phone);
    test::FakeContext fx;
    QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("m1")).ok());
    // The id matches the customer nested in contract() but the name differs, so the message shows
    // which of the two was used.
    fx.backend.tables[QStringLiteral("customers")] = {RowMap{{"id", QStringLiteral("k1")},
                                                             {"user_id", QStringLiteral("m1")},
                                                             {"cust_name", QStringLiteral("سارة")},
                                                             {"cust_phone", phone}}};
    // The other merchant's template stands first, so a read that ignored user_id and took the
    // first row would give the wrong text. The wanted one holds & and +, which have a meaning of
    // their own in a query string.
    fx.backend.tables[QStringLiteral("WhatsappMesseges")] = {
        RowMap{{"user_id", QStringLiteral("m2")}, {"messege", QStringLiteral("another merchant's")}},
        RowMap{{"user_id", QStringLiteral("m1")},
               {"messege", QStringLiteral("مرحبا @اسم العميل & +@الصنف")}}};

    const DueMessagePlan plan = test::run(planDueMessage(fx.context, contract()));
    QCOMPARE(plan.kind, DueMessagePlan::Kind::Ready);
    QCOMPARE(plan.link.host(), QStringLiteral("wa.me"));
    QCOMPARE(plan.link.path(), QStringLiteral("/9647701234567"));
    // The name read afresh from the store, the message in one "text" parameter.
    QCOMPARE(messageOf(plan.link), QStringLiteral("مرحبا سارة & +ثلاجة"));
    // Checked on the encoded link because messageOf cannot tell a bare + from %2B, and a receiver
    // may read a bare + as a blank.
    QVERIFY(plan.link.toString(QUrl::FullyEncoded).contains(QStringLiteral("%20%26%20%2B")));
    // The customer is asked for by this merchant too.
    const Query asked = fx.backend.queriesOn(QStringLiteral("customers")).first();
    QCOMPARE(asked.filters.size(), 2);
}

void DueMessageTextTest::stopsWithoutPhoneOrOnAFailedRead()
{
    test::FakeContext fx;
    QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("m1")).ok());
    // A phone of blanks counts as no phone. The row's nested copy still holds a good number, so
    // NoPhone also proves that the stored customer decides.
    fx.backend.tables[QStringLiteral("customers")] = {RowMap{{"id", QStringLiteral("k1")},
                                                             {"user_id", QStringLiteral("m1")},
                                                             {"cust_name", QStringLiteral("سارة")},
                                                             {"cust_phone", QStringLiteral("   ")}}};

    DueMessagePlan plan = test::run(planDueMessage(fx.context, contract()));
    QCOMPARE(plan.kind, DueMessagePlan::Kind::NoPhone);
    QVERIFY(plan.link.isEmpty());
    // The phone is settled before the template is read, so a customer without one ends the plan
    // early.
    QVERIFY(fx.backend.queriesOn(QStringLiteral("WhatsappMesseges")).isEmpty());

    // No customer on the row: nothing is asked.
    plan = test::run(planDueMessage(fx.context, contract({{"customers", QVariant()}})));
    QCOMPARE(plan.kind, DueMessagePlan::Kind::Stopped);
    // Still the one query of the first plan: the backend keeps its record across plans, so the
    // total must not have grown.
    QCOMPARE(fx.backend.queriesOn(QStringLiteral("customers")).size(), 1);

    // A failed read of the customer or of the template is said in Arabic.
    fx.backend.tables[QStringLiteral("customers")].first().insert(QStringLiteral("cust_phone"),
                                                                  QStringLiteral("07701234567"));
    // The phone was repaired above because a blank one would end the plan before the template.
    // Each failure has to be used up by one read: the second round must get past the customer to
    // fail on the template.
    for (const QString& table : {QStringLiteral("customers"), QStringLiteral("WhatsappMesseges")}) {
        fx.backend.failNext.insert(table + QStringLiteral(":select"),
                                   Error::of(QLatin1String("network"), QStringLiteral("connection reset")));
        plan = test::run(planDueMessage(fx.context, contract()));
        QCOMPARE(plan.kind, DueMessagePlan::Kind::Failed);
        QVERIFY(plan.link.isEmpty());
        // The backend's own "connection reset" must not reach the merchant.
        QVERIFY(!plan.error.contains(QStringLiteral("connection")));
        QVERIFY(plan.error.contains(QStringLiteral("تعذر")));
    }

    // Nobody signed in: no template is read and nothing opens.
    QVERIFY(fx.prefs.remove(QStringLiteral("UserID")).ok());
    // Earlier plans have already asked for templates, so the count is taken here and compared
    // after the signed-out plan.
    const qsizetype templates = fx.backend.queriesOn(QStringLiteral("WhatsappMesseges")).size();
    plan = test::run(planDueMessage(fx.context, contract()));
    QCOMPARE(plan.kind, DueMessagePlan::Kind::Stopped);
    QCOMPARE(fx.backend.queriesOn(QStringLiteral("WhatsappMesseges")).size(), templates);
}

void DueMessageTextTest::callsTheStoredDigitsOnly()
{
    // Only the nested customer is given, as the call link needs no other column. An invalid phone
    // leaves the key in place without a value.
    const auto withPhone = [](const QVariant& phone) {
        return RowMap{
            {"customers", QVariant::fromValue(RowMap{{"id", QStringLiteral("k1")}, {"cust_phone", phone}})}};
    };
    QCOMPARE(customerCallLink(withPhone(QStringLiteral("+964 770-123 4567"))),
             QStringLiteral("tel:+9647701234567"));
    // Only digits and a leading + are kept, so the 9 of "ext=9" joins the end: 07701234567 becomes
    // 077012345679. The national 0 stays, unlike in the chat link.
    QCOMPARE(customerCallLink(withPhone(QStringLiteral("0770 123 4567;ext=9?x"))),
             QStringLiteral("tel:077012345679"));
    // Without a single digit the result is an empty string and not a bare "tel:".
    QCOMPARE(customerCallLink(withPhone(QVariant())), QString());
    QCOMPARE(customerCallLink(withPhone(QStringLiteral("--"))), QString());
}

// No widget is created here, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(DueMessageTextTest)
#include "DueMessageTextTest.moc"
