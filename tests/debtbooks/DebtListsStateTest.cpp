/*
 * Checks the lists of due pages and payments together with the PDF reports printed from them. Most
 * tests seed an embedded store through the fixture, load a state, and compare rows, totals and
 * messages; tests of a capped or failing backend use a fake context instead. Reports are built as
 * real PDF bytes and read back as text through the pdfPages() and plain() helpers, or as a picture
 * where shading matters. Selection, search and the chosen day live in the states, so the order of
 * setting, loading and reading is part of what is checked.
 */
#include "backend/ErrorCodes.h"
#include "common/PreferenceKeys.h"
#include "core/Money.h"
#include "debtbooks/DailyDebtPaymentsState.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtInvoiceDocument.h"
#include "debtbooks/DebtPaymentsReportState.h"
#include "debtbooks/DuePagesState.h"
#include "receipts/documents/DocumentPainter.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/PdfText.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// A merchant's book with pages on the embedded store; the clock stands at 2025-07-15 10:00.
struct BookFixture
{
    // Must be declared before the customer and the book, whose initialisers insert through it.
    test::MerchantStore m;
    QString customer = addCustomer(QStringLiteral("علي"), QStringLiteral("+9647701234567"));
    QString book = addBook(QStringLiteral("دفتر السوق"));

    // The phone is a variant so that a customer without one can be stored with a null.
    QString addCustomer(const QString& name, const QVariant& phone)
    {
        return test::insertReturningId(
            m.store.client(), QStringLiteral("customers"),
            RowMap{{"user_id", m.merchant.id}, {"cust_name", name}, {"cust_phone", phone}});
    }
    QString addBook(const QString& name)
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                       RowMap{{"user_id", m.merchant.id}, {"name", name}});
    }
    // An empty book or client id stands for the fixture's own, so tests name them only when they
    // differ. The number is not made unique here; tests with several pages pass their own.
    QString addPage(const QString& due, const QString& name, const QString& bookId = {},
                    const QString& client = {}, int number = 1)
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_pages"),
                                       RowMap{{"user_id", m.merchant.id},
                                              {"book_id", bookId.isEmpty() ? book : bookId},
                                              {"client_id", client.isEmpty() ? customer : client},
                                              {"page_number", number},
                                              {"page_name", name},
                                              {"due_date", due}});
    }
    void addEntry(const QString& page, double amount)
    {
        test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"item_name", QStringLiteral("رز")},
                                       {"amount", amount}});
    }
    // The payment carries the fixture's customer even when its page belongs to another one. The id
    // is returned so that a test can tick this payment in a list.
    QString addPayment(const QString& page, double amount, const QString& day, const QString& note = {})
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                       RowMap{{"user_id", m.merchant.id},
                                              {"page_id", page},
                                              {"client_id", customer},
                                              {"amount_paid", amount},
                                              {"payment_method", QStringLiteral("نقدي")},
                                              {"payment_note", note},
                                              {"payment_date", day}});
    }
};

// The pages' texts; the file is kept for a look when VELTO_SHOTS names a folder.
QStringList pdfPages(const QByteArray& pdf, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELTO_SHOTS");
    if (!dir.isEmpty()) {
        QFile file(QDir(dir).filePath(name + QStringLiteral(".pdf")));
        // A file that cannot be opened is passed over: saving is an extra, and the texts below
        // come from the bytes in memory.
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
    return test::PdfFile(pdf).pageTexts();
}

// Text compared flat and without the shadda, whose place among the shaped glyphs pdftotext moves.
QString plain(const QString& text)
{
    // Expected Arabic texts go through this function too; stripping the mark from one side alone
    // would make words that carry it differ.
    return test::flatPdfText(text).remove(QChar(0x0651));
}

receipts::DocumentFont reportFont()
{
    // The path points into the Qt resources, so the font has to be built into the test program.
    return receipts::loadDocumentFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf")).value();
}

// A backend that answers at most 1,000 rows, however many were asked for.
void capAt1000(test::FakeContext& fx, const QString& table)
{
    // Installs a hook that looks at every query and steps aside for other tables by returning
    // nothing. The lambda keeps a reference to the context, which must therefore outlive it, and
    // its own copy of the table name.
    fx.backend.intercept = [&fx, table](const Query& q) -> std::optional<Result<RowList>> {
        if (q.table != table)
            return std::nullopt;
        // Takes the table as it stands, without applying the query's filters, so the seeded rows
        // must already be those the query is meant to return.
        const RowList all = fx.backend.tables.value(q.table);
        const qint64 from = q.offset.value_or(0);
        // The smaller of the asked limit and 1,000 wins: 5,000 rows asked from offset 1,000 bring
        // rows 1,000 to 1,999. An offset near the end gives a shorter list, from which a caller
        // can tell that it has reached the last rows.
        return Result<RowList>(all.mid(from, int(std::min<qint64>(q.limit.value_or(1000), 1000))));
    };
}

// One of the debt books' printed tables and the rows it shades, from its first row.
struct ShadeCase
{
    enum class Document
    {
        Invoice,
        DaysPayments,
        Overdue,
        DueToday
    };
    Document document;
    // Runs parallel to kRowNames, so it needs one entry for each name.
    QList<bool> shaded;
};

// The names the rows of a shading case carry, one a row: Latin words, each one word for pdftotext.
const QStringList kRowNames{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                            QStringLiteral("Delta")};

// The case's document as PDF bytes, one row per name.
QByteArray shadeCaseDocument(ShadeCase::Document document)
{
    // A fixed moment keeps the documents the same on every run; against it the due date below is
    // three days past.
    const QDateTime moment(QDate(2025, 7, 15), QTime(9, 0));
    if (document == ShadeCase::Document::Invoice) {
        // The total starts at zero and grows with each item in the loop, so it cannot drift from
        // the rows.
        DebtInvoice invoice{QStringLiteral("صفحة علي"), QStringLiteral("علي"), {}, 0, moment};
        for (const QString& name : kRowNames) {
            invoice.items.append(RowMap{{"item_name", name}, {"amount", 1000}});
            invoice.total += 1000;
        }
        return buildDebtInvoiceDocument(invoice, reportFont());
    }
    RowList rows;
    // One row shape serves all three reports. The customer is stored under two keys because the
    // day's payments are given it as "customer" and the due pages as "customers".
    for (const QString& name : kRowNames) {
        const QVariant customer = QVariant::fromValue(RowMap{{"cust_name", name}});
        rows.append(RowMap{{"id", name},
                           {"amount_paid", 1000},
                           {"payment_date", QStringLiteral("2025-07-15")},
                           {"page_name", QStringLiteral("صفحة")},
                           {"due_date", QStringLiteral("2025-07-12")},
                           {"remaining_amount", 1000.0},
                           {"customer", customer},
                           {"customers", customer}});
    }
    // The builders print the rows they are handed without choosing among them: the due-today
    // report shows these pages although their date is the 12th.
    const receipts::ReportDocument report =
        document == ShadeCase::Document::DaysPayments
            ? dailyDebtPaymentsReport(rows)
            : duePagesReport(document == ShadeCase::Document::Overdue ? DuePagesKind::Overdue
                                                                      : DuePagesKind::DueToday,
                             rows, moment);
    return receipts::reportPdf(report, reportFont());
}

// The first page of `pdf` drawn at 72 dots an inch, so that a pixel is a point of pdftotext's boxes.
QImage firstPagePicture(const test::PdfFile& pdf)
{
    // The folder and the picture in it vanish on return. That is fine because QImage reads the
    // pixels into memory when it is constructed.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    QProcess process;
    // With -singlefile pdftoppm adds no page number to the name, so the picture is exactly
    // page.png, the file read below.
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-singlefile"), pdf.path(), base});
    // Waits up to 20 seconds. If the tool is absent or fails, no file appears and the image is
    // null, which the caller has to check.
    process.waitForFinished(20000);
    return QImage(base + QStringLiteral(".png"));
}

} // namespace

// Lets the struct be a column type in a Qt Test table. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ShadeCase)

class DebtListsStateTest : public QObject
{
    Q_OBJECT

private slots:
    void overdueAndDueTodayPages()
    {
        BookFixture f;
        const QString late = f.addPage(QStringLiteral("2025-07-14"), QStringLiteral("صفحة علي"));
        f.addEntry(late, 100000);
        f.addPayment(late, 40000, QStringLiteral("2025-07-14"));
        // Late by date but fully paid; together with the empty page below it shows that a page
        // needs a debt to be overdue.
        const QString paid = f.addPage(QStringLiteral("2025-07-14"), QStringLiteral("مسددة"), {}, {}, 2);
        f.addEntry(paid, 100000);
        f.addPayment(paid, 100000, QStringLiteral("2025-07-14"));
        f.addPage(QStringLiteral("2025-07-10"), QStringLiteral("فارغة"), {}, {}, 3);
        const QString today = f.addPage(QStringLiteral("2025-07-15"), QStringLiteral("اليوم"), {}, {}, 4);

        DuePagesState overdue(f.m.fx.context, DuePagesKind::Overdue, f.m.merchant.id);
        // A tick left over from an earlier list: the load has to clear it, or an action on the
        // selection would address a page that is not shown.
        overdue.setSelected(QStringLiteral("stale"), true);
        test::run(overdue.load());
        QVERIFY(overdue.loadError().isEmpty());
        QCOMPARE(overdue.rows().size(), 1);
        QVERIFY(overdue.selection().ids().isEmpty());
        const RowMap row = overdue.rows().first();
        QCOMPARE(row.text(QStringLiteral("id")), late);
        // 100000 bought less 40000 paid; the state computes this and adds it to the row.
        QCOMPARE(row.value(QStringLiteral("remaining_amount")).toDouble(), 60000.0);
        // One day late has its own wording, where longer delays show a number.
        QCOMPARE(duePageChip(DuePagesKind::Overdue, row).text, QStringLiteral("متأخرة يوم واحد"));
        QCOMPARE(row.embedded(QStringLiteral("debt_books")).text(QStringLiteral("name")),
                 QStringLiteral("دفتر السوق"));

        // Given no merchant id, the state takes the signed-in one from the preferences, which is
        // why removing that preference below makes the load fail.
        DuePagesState due(f.m.fx.context, DuePagesKind::DueToday, std::nullopt);
        test::run(due.load());
        QCOMPARE(due.rows().size(), 1);
        QCOMPARE(due.rows().first().text(QStringLiteral("id")), today);
        // The due-today list keeps a page that owes nothing, unlike the overdue list, which left
        // out both such pages.
        QCOMPARE(due.rows().first().value(QStringLiteral("remaining_amount")).toDouble(), 0.0);

        // Without a signed-in merchant the due-today list says so.
        QVERIFY(f.m.store.prefs.remove(prefkey::UserID));
        // The same state loads again, so the empty list afterwards shows that the failed load
        // dropped the page it held.
        test::run(due.load());
        QCOMPARE(due.loadError(), QStringLiteral("لم يتم العثور على المستخدم الحالي."));
        QVERIFY(due.rows().isEmpty());
    }

    void theOverdueReportAndReminder()
    {
        // Shaped like a row of DuePagesState: the remainder already worked out, the customer and
        // the book embedded as rows of their own.
        RowMap page{
            {"id", "p1"},
            {"page_name", QStringLiteral("صفحة علي")},
            {"due_date", QStringLiteral("2025-07-12")},
            {"remaining_amount", 60000.0},
            {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي")},
                                                     {"cust_phone", QStringLiteral("+9647701234567")}})},
            {"debt_books", QVariant::fromValue(RowMap{{"name", QStringLiteral("دفتر السوق")}})}};
        const QDate today(2025, 7, 15);
        const std::optional<QUrl> link =
            debtReminderLink(DuePagesKind::Overdue, page, today, QStringLiteral("https://wa.me/"));
        QVERIFY(link);
        // The plus sign of the stored number is dropped, since the link's path takes digits alone.
        QCOMPARE(link->path(), QStringLiteral("/9647701234567"));
        // Decoding the link's text has to give back the message exactly, with its line breaks,
        // asterisks and Arabic letters.
        const QString text = QUrlQuery(*link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        QCOMPARE(text, debtReminderMessage(DuePagesKind::Overdue, page, today));
        // From the 12th to the 15th is 3 days, and the amount is printed with a thousands
        // separator and no decimals.
        QVERIFY(text.contains(QStringLiteral("*اسم الدفتر:* دفتر السوق\n*تاريخ الاستحقاق:* 2025-07-12\n"
                                             "*عدد أيام التأخير:* 3 يوم\n*المبلغ المتأخّر:* 60,000 د.ع\n")));
        QVERIFY(text.endsWith(QStringLiteral("🤝\n")));
        // Encoded once: no "%25" of a second pass.
        QVERIFY(!link->toString(QUrl::FullyEncoded).contains(QStringLiteral("%25")));

        RowMap noPhone = page;
        // A phone of spaces counts as no phone, so no link is offered instead of one without a
        // recipient.
        noPhone.insert(QStringLiteral("customers"),
                       QVariant::fromValue(RowMap{{"cust_phone", QStringLiteral(" ")}}));
        QVERIFY(!debtReminderLink(DuePagesKind::DueToday, noPhone, today, QStringLiteral("https://wa.me/")));

        const receipts::ReportDocument report =
            duePagesReport(DuePagesKind::Overdue, {page}, QDateTime(today, QTime(9, 0)));
        const QStringList pages =
            pdfPages(receipts::reportPdf(report, reportFont()), QStringLiteral("debt-overdue-report"));
        QCOMPARE(pages.size(), 1);
        const QString flat = plain(pages.first());
        // Title, labels, row values and total are looked for separately, because the order in
        // which text comes out of a PDF table is not the reading order.
        for (const QString& expected :
             {QStringLiteral("تقرير الصفحات المتأخّرة عن السداد"), QStringLiteral("عدد الصفحات المتأخّرة"),
              QStringLiteral("2025-07-12"), QStringLiteral("متأخّر 3 يوم"), QStringLiteral("60,000 د.ع"),
              QStringLiteral("صفحة علي"), QStringLiteral("مجموع المبالغ المتأخّرة")})
            QVERIFY2(flat.contains(plain(expected)), qPrintable(expected));
        // The debt reports' own page: 24 points all round, the sum in its box rather than a line.
        QCOMPARE(receipts::reportPage(report).margins, QMarginsF(24, 24, 24, 24));
        QVERIFY(report.totalBox && report.closingLines.isEmpty());
        QCOMPARE(report.totalBox->amount, QStringLiteral("60,000 د.ع"));
        // Once in the page's row and once in the total box; with a single page both show the same
        // sum.
        QCOMPARE(flat.count(QStringLiteral("60,000")), 2);
    }

    void eachTableShadesItsOwnRows_data()
    {
        QTest::addColumn<ShadeCase>("c");
        using D = ShadeCase::Document;
        // The invoice and the day's payments shade from their first row, the two lists of pages
        // from their second.
        QTest::newRow("the sales invoice") << ShadeCase{D::Invoice, {true, false, true, false}};
        QTest::newRow("the day's payments") << ShadeCase{D::DaysPayments, {true, false, true, false}};
        QTest::newRow("the overdue pages") << ShadeCase{D::Overdue, {false, true, false, true}};
        QTest::newRow("the pages due today") << ShadeCase{D::DueToday, {false, true, false, true}};
    }
    // Every second row of a printed table is shaded light grey, the rest white; which row the
    // shading starts with is each document's own. Read from the page's picture, just before each
    // row's name, inside its cell.
    void eachTableShadesItsOwnRows()
    {
        QFETCH(ShadeCase, c);
        const test::PdfFile pdf(shadeCaseDocument(c.document));
        pdf.shoot(QStringLiteral("debt-shaded-rows-") + QString::number(int(c.document)), 100);
        const QImage page = firstPagePicture(pdf);
        // Stops here when the page could not be drawn; pixels of a null image would say nothing
        // about the shading.
        QVERIFY(!page.isNull());
        for (qsizetype i = 0; i < kRowNames.size(); ++i) {
            const QList<test::PdfWord> words = pdf.wordsReading(kRowNames.at(i));
            // Each name must be found once, otherwise the box could belong to a word elsewhere on
            // the page.
            QCOMPARE(words.size(), 1);
            const QRectF box = words.first().box;
            // Four points left of the word at half its height: clear of the letters but still on
            // the cell's background. Text boxes and pixels share one scale because the page was
            // drawn at 72 dots an inch.
            const QColor fill = page.pixelColor(int(box.left()) - 4, int(box.center().y()));
            const QColor expected = c.shaded.at(i) ? kDebtRowShade : QColor(Qt::white);
            // Red may differ by 2 to allow for rounding in the drawing, while red equal to blue
            // rules out a tinted fill of similar brightness.
            QVERIFY2(qAbs(fill.red() - expected.red()) <= 2 && fill.red() == fill.blue(),
                     qPrintable(kRowNames.at(i) + QStringLiteral(": ") + fill.name()));
        }
    }

    void shortNames_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // Eighteen letters is the longest name shown whole. With nineteen, the first eighteen are
        // kept and an ellipsis follows, so a cut name is itself nineteen characters long.
        QTest::newRow("18 whole") << QVariant(QStringLiteral("أبجدهوزحطيكلمنسعفص"))
                                  << QStringLiteral("أبجدهوزحطيكلمنسعفص");
        QTest::newRow("19 cut") << QVariant(QStringLiteral("أبجدهوزحطيكلمنسعفصق"))
                                << QStringLiteral("أبجدهوزحطيكلمنسعفص…");
        // Spaces are removed before the length is judged, so padding cannot cause a cut.
        QTest::newRow("trimmed first") << QVariant(QStringLiteral("  علي  ")) << QStringLiteral("علي");
        QTest::newRow("none") << QVariant() << QStringLiteral("بدون اسم");
    }
    void shortNames()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        RowMap customer;
        // A missing name is tested by leaving the key out altogether, not by storing a null under
        // it.
        if (stored.isValid())
            customer.insert(QStringLiteral("cust_name"), stored);
        QCOMPARE(shortCustomerName(RowMap{{"customers", QVariant::fromValue(customer)}}), shown);
    }

    void aBookReportOfManyPaymentsThroughACappedBackend()
    {
        test::FakeContext fx;
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        RowList payments;
        for (int i = 0; i < 2500; ++i) {
            // Every tenth payment is on another book's page: its page comes back empty.
            const bool ours = i % 10 != 0;
            RowMap page{{"id", QStringLiteral("p1")}, {"book_id", QStringLiteral("b1")}, {"page_number", 7}};
            payments.append(RowMap{{"id", QString::number(i)},
                                   {"user_id", QStringLiteral("m1")},
                                   {"amount_paid", 1000},
                                   {"payment_date", QStringLiteral("2025-07-01")},
                                   {"debt_pages", ours ? QVariant::fromValue(page) : QVariant()}});
        }
        fx.backend.tables.insert(QStringLiteral("debt_payments"), payments);
        capAt1000(fx, QStringLiteral("debt_payments"));
        DebtPaymentsReportState state(fx.context, QStringLiteral("b1"));
        test::run(state.choosePeriod(DebtPaymentsReportState::Period::All));
        // Three requests of 1000, 1000 and 500 rows. A state that trusted the first answer to be
        // complete would stop at 1000 payments and print too small a total.
        QCOMPARE(fx.backend.queriesOn(QStringLiteral("debt_payments")).size(), 3);
        QCOMPARE(state.loadedRows().size(), 2250);
        // 2250 payments of 1000 each. The total comes from the rows that were kept, not from those
        // fetched.
        QCOMPARE(state.displayedTotal(), 2250000.0);
        QCOMPARE(state.period(), DebtPaymentsReportState::Period::All);
    }

    void theSearchNarrowsOnlyWhatIsShown()
    {
        BookFixture f;
        // The Latin name appears on this customer alone, which is what the search for SAMI relies
        // on.
        const QString other = f.addCustomer(QStringLiteral("Sami"), QVariant());
        const QString one = f.addPage(QStringLiteral("2025-08-01"), QStringLiteral("صفحة علي"), {}, {}, 1);
        const QString ten =
            f.addPage(QStringLiteral("2025-08-01"), QStringLiteral("صفحة سامي"), {}, other, 10);
        const QString otherBook = f.addPage(QStringLiteral("2025-08-01"), QStringLiteral("أخرى"),
                                            f.addBook(QStringLiteral("دفتر آخر")), {}, 2);
        // Of these four payments two are today's in this book, 5000 and 7000; one is from earlier
        // in the month, and one is in another book and must never show.
        f.addPayment(one, 5000, QStringLiteral("2025-07-15"), QStringLiteral("دفعة أولى"));
        f.addPayment(ten, 7000, QStringLiteral("2025-07-15"));
        f.addPayment(ten, 2000, QStringLiteral("2025-07-02"));
        f.addPayment(otherBook, 9000, QStringLiteral("2025-07-15"));

        DebtPaymentsReportState state(f.m.fx.context, f.book);
        state.start();
        QCOMPARE(state.period(), DebtPaymentsReportState::Period::Today);
        // Typed while the first load runs: it narrows the display, never the loaded rows.
        state.setSearchText(QStringLiteral("SAMI"));
        // Waits for a load of today's payments after the search was set, so the filter is seen to
        // survive the arrival of rows.
        test::run(state.loadTodayDebtPayments());
        QCOMPARE(state.loadedRows().size(), 2);
        QCOMPARE(state.displayedRows().size(), 1);
        // The payment itself was stored with the fixture's customer, so the match on Sami comes
        // from the customer of its page.
        QCOMPARE(state.displayedTotal(), 7000.0);
        state.setSearchText(QString());
        QCOMPARE(state.displayedRows().size(), 2);
        QCOMPARE(state.displayedTotal(), 12000.0);
        state.setSearchKey(QStringLiteral("page_number"));
        // Matches within the number, so pages 1 and 10 both stay.
        state.setSearchText(QStringLiteral("1"));
        QCOMPARE(state.displayedRows().size(), 2);
        // A search of spaces counts as no search and shows both rows.
        state.setSearchText(QStringLiteral("   "));
        QCOMPARE(state.displayedRows().size(), 2);
        state.setSearchKey(QStringLiteral("payment_note"));
        state.setSearchText(QStringLiteral("أولى"));
        // The note belongs to the 5000 payment, and the total follows the narrowed rows.
        QCOMPARE(state.displayedTotal(), 5000.0);
        state.setSearchText(QString());

        // The month: the range in force, the period all, oldest first.
        test::run(state.choosePeriod(DebtPaymentsReportState::Period::Month));
        QCOMPARE(state.rangeStart(), QDate(2025, 7, 1));
        QCOMPARE(state.rangeEnd(), QDate(2025, 7, 31));
        QCOMPARE(state.period(), DebtPaymentsReportState::Period::All);
        // Today's two payments and the one of the 2nd; the other book's 9000 stays out although it
        // falls in the month.
        QCOMPARE(state.displayedRows().size(), 3);
        QCOMPARE(state.displayedRows().first().text(QStringLiteral("payment_date")),
                 QStringLiteral("2025-07-02"));
        // The counts for the day and the month are kept side by side, whichever period is on
        // display.
        QCOMPARE(state.todayCount(), 2);
        QCOMPARE(state.monthCount(), 3);
        // A range whose start is after its end shows nothing.
        test::run(state.confirmRange(QDate(2025, 7, 20), QDate(2025, 7, 1)));
        QVERIFY(state.displayedRows().isEmpty());
        // Going back to a named period drops the range, which would otherwise go on limiting the
        // list.
        test::run(state.choosePeriod(DebtPaymentsReportState::Period::Today));
        QVERIFY(!state.hasRange());

        // The summary switch is the device's, shared with the payments log.
        state.toggleReportSummary();
        // The default passed here is true, so a false can only come from a value that was really
        // written.
        QCOMPARE(f.m.store.prefs.flag(prefkey::showInstallmentSummary, true), false);
        // A second state shares nothing with the first but the preferences, and start() is where
        // it picks the switch up.
        DebtPaymentsReportState again(f.m.fx.context, f.book);
        again.start();
        QVERIFY(!again.isSummaryShown());
    }

    // A long day flows over further pages inside its framed table: every payment is kept, and the
    // totals row closes the last page's part.
    void aLongDaysReportKeepsEveryPayment()
    {
        RowList payments;
        for (int i = 1; i <= 90; ++i) {
            // Amounts run from 1001 to 1090, each different, so a payment lost at a page break can
            // be named by its number.
            RowMap row{{"id", QString::number(i)},
                       {"amount_paid", 1000 + i},
                       {"payment_date", QStringLiteral("2025-07-15")}};
            row.insert(QStringLiteral("customer"),
                       QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("زبون %1").arg(i)}}));
            payments.append(row);
        }
        const receipts::ReportDocument report = dailyDebtPaymentsReport(payments);
        const QStringList pages =
            pdfPages(receipts::reportPdf(report, reportFont()), QStringLiteral("debt-daily-payments-long"));
        // With fewer than two pages the table would never have been split and the checks below
        // would prove nothing about it.
        QVERIFY(pages.size() >= 2);
        const QString flat = plain(pages.join(QString()));
        for (int i = 1; i <= 90; ++i)
            QVERIFY2(flat.contains(formatAmount(1000 + i)), qPrintable(QString::number(i)));
        QVERIFY(flat.contains(plain(QStringLiteral("زبون 90"))));
        // 90 times 1000 plus the sum of 1 to 90, which is 4095, makes 94095. It has to stand on
        // the last page, where the totals row belongs.
        QVERIFY(plain(pages.last()).contains(formatAmount(90 * 1000 + 90 * 91 / 2)));
    }

    void theDaysPaymentsAndTheirReport()
    {
        BookFixture f;
        const QString page = f.addPage(QStringLiteral("2025-08-01"), QStringLiteral("صفحة علي"), {}, {}, 3);
        const QString first = f.addPayment(page, 30000, QStringLiteral("2025-07-15"));
        f.addPayment(page, 45000, QStringLiteral("2025-07-15"));
        // Dated the day before: left out of the first list, and the sole payment of the day chosen
        // later.
        f.addPayment(page, 1000, QStringLiteral("2025-07-14"));

        DailyDebtPaymentsState state(f.m.fx.context, f.m.merchant.id);
        test::run(state.loadDebtPaymentsOfDay());
        QCOMPARE(state.rows().size(), 2);
        QCOMPARE(state.total(), 75000.0);
        // Both payments are on the same page, so the checks on this row hold whichever of them
        // comes first.
        const RowMap row = state.rows().first();
        // The two middle arguments are empty, so the book, the page name and the number have to
        // come from what is embedded in the payment row.
        QCOMPARE(dailyPaymentBookLine(row, {}, {}, true), QStringLiteral("دفتر السوق - صفحة علي (رقم: 3)"));
        QCOMPARE(dailyPaymentCustomer(row, {}), QStringLiteral("علي"));

        // One of the two payments is ticked, and the report below must print that one and leave
        // out the 45,000.
        state.setSelected(first, true);
        const receipts::ReportDocument report =
            dailyDebtPaymentsReport(receipts::selectedReportRows(state.rows(), state.selectedIds()));
        const QString flat = plain(
            pdfPages(receipts::reportPdf(report, reportFont()), QStringLiteral("debt-daily-payments-report"))
                .join(QString()));
        for (const QString& expected :
             {QStringLiteral("تقرير بالتسديدات اليومية"), QStringLiteral("عدد التسديدات"),
              QStringLiteral("إجمالي المبالغ المسددة"), QStringLiteral("30,000"),
              QStringLiteral("2025-07-15"), QStringLiteral("علي")})
            QVERIFY2(flat.contains(plain(expected)), qPrintable(expected));
        QVERIFY(!flat.contains(QStringLiteral("45,000")));

        // Another day: nothing ticked, its own payments; the same moment again loads nothing.
        test::run(state.pickPaymentsDay(QDate(2025, 7, 14)));
        QVERIFY(state.selectedIds().isEmpty());
        QCOMPARE(state.total(), 1000.0);
        // The revision is the evidence here, since after a needless reload the rows and the total
        // would look the same.
        const int before = int(state.listRevision());
        test::run(state.pickPaymentsDay(QDate(2025, 7, 14)));
        QCOMPARE(int(state.listRevision()), before);
    }

    // A day that cannot be loaded leaves the last day's payments, their total and their report on
    // the list, says why once, and is not shown as loading or as an empty day.
    void aFailedDayLoadKeepsWhatTheListShowed()
    {
        test::FakeContext fx;
        DailyDebtPaymentsState state(fx.context, QStringLiteral("m1"));
        RowList payments;
        for (const auto& [id, amount] : {std::pair{"a", 30000}, std::pair{"b", 45000}})
            payments.append(RowMap{{"id", QString::fromLatin1(id)},
                                   {"user_id", QStringLiteral("m1")},
                                   {"amount_paid", amount},
                                   {"payment_date", state.dayText()}});
        fx.backend.tables.insert(QStringLiteral("debt_payments"), payments);
        test::run(state.loadDebtPaymentsOfDay());
        QCOMPARE(state.rows().size(), 2);

        QStringList said;
        connect(&state, &DailyDebtPaymentsState::loadFailed, this,
                [&said](const QString& text) { said.append(text); });
        // Ticked before the failing load, to show below that ticks are cleared even when no new
        // rows arrive.
        state.setSelected(QStringLiteral("a"), true);
        // The failure is keyed by table and operation, so it strikes the next read of payments.
        fx.backend.failNext.insert(QStringLiteral("debt_payments:select"),
                                   Error::of(errc::Network, QStringLiteral("connection reset by peer")));
        test::run(state.pickPaymentsDay(state.day().date().addDays(-1)));
        // Said exactly once, and worded from the error's code: the raw text about the connection
        // reset does not reach the merchant.
        QCOMPARE(said,
                 QStringList{QStringLiteral("حدث خطأ في تحميل تسديدات اليوم: لا يوجد اتصال بالإنترنت")});
        // Both payments and their 75000 remain, although the day asked for was another one.
        QCOMPARE(state.rows().size(), 2);
        QCOMPARE(state.total(), 75000.0);
        QVERIFY(!state.isLoading());
        // The failure was reported through the signal; loadError() stays empty, as setting it
        // would speak of a list that could not be shown.
        QVERIFY(state.loadError().isEmpty());
        // The load began by emptying the ticks, as every load does.
        QVERIFY(state.selectedIds().isEmpty());
    }
};

// Starts an application with GUI support, which Qt's font and drawing classes expect to find.
QTEST_MAIN(DebtListsStateTest)
#include "DebtListsStateTest.moc"
