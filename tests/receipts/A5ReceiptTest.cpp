// The A5 receipt as a document: the amounts before and after, the store's lines that appear only
// when filled, the print stamp from the context's clock, the defaults without a store row, a logo
// that cannot be read, and one landscape A5 page whatever the texts' length. Over a real store,
// so the merchant's row is read under its row security.
#include "receipts/documents/A5Receipt.h"

#include "ReceiptSamples.h"
#include "backend/ErrorCodes.h"
#include "support/FakeContext.h"
#include "support/PdfText.h"
#include "support/StoreFixture.h"
#include "ui/Theme.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace velto;
using namespace velto::receipts;

namespace {

// Builds A5 receipts and reads the finished PDFs back with command-line tools, so the checks are
// on what is printed. Shop signs a merchant in, settings() optionally stores the print row, and
// build() turns a payment into bytes. readPdf() reduces those bytes to PdfFacts, from whose word
// boxes leftOf() and insideMargins() judge the layout. The tests of the amounts and the alignment
// call a5Receipt() directly, and the failure test uses a FakeContext of its own.
const QString kPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret-123");

// What poppler reads from a PDF: the text, the page count and size, and the pictures on it.
struct PdfFacts
{
    QString text;
    // Stays 0 when pdfinfo gives no readable answer, so a check for one page fails.
    int pages = 0;
    QString pageSize;
    int images = 0;
    // Words and their boxes, by pdftotext -bbox.
    QList<std::pair<QString, QRectF>> words;
    // Width and height in points, parsed from the same pdfinfo line as pageSize.
    QSizeF size;
};

// Arabic as letters again (pdftotext gives presentation forms), without the direction marks.
QString plainArabic(const QString& text)
{
    // Compatibility normalisation folds each shaped glyph into its plain letter: U+FEE3, the
    // initial meem, becomes U+0645. A lam-alef ligature such as U+FEFB becomes two letters, U+0644
    // and U+0627.
    QString out = text.normalized(QString::NormalizationForm_KC);
    // These marks are invisible but count as characters, so one left inside a word would defeat
    // contains() and the equality in leftOf().
    out.remove(
        QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
    return out;
}

QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that is missing or needs more than 20 seconds gives an empty text, which readPdf()
    // turns into zeros and empty fields.
    if (!p.waitForFinished(20000))
        return {};
    return plainArabic(QString::fromUtf8(p.readAllStandardOutput()));
}

PdfFacts readPdf(const QByteArray& pdf, const QString& shotName = {})
{
    PdfFacts facts;
    // Kept for the whole function, because each tool below reads the PDF from this object's path.
    const test::PdfFile file(pdf);
    facts.text = runTool(QStringLiteral("pdftotext"), {file.path(), QStringLiteral("-")});
    const QString info = runTool(QStringLiteral("pdfinfo"), {file.path()});
    facts.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    // Group 1 is the rest of the line, groups 2 and 3 the two numbers. "Page size: 595 x 420 pts
    // (A5)" gives the text "595 x 420 pts (A5)" and the size 595 by 420.
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+(([0-9.]+) x ([0-9.]+)[^\\n]*)")).match(info);
    facts.pageSize = size.captured(1).trimmed();
    facts.size = QSizeF(size.captured(2).toDouble(), size.captured(3).toDouble());
    const QStringList images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.path()})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three lines mean one picture. No output at all would give -2, which max() lifts to 0.
    facts.images = std::max(0, int(images.size()) - 2); // two heading lines
    // Arabic comes glyph by glyph from the left: glyphs that touch on a line make one word, read
    // from the right.
    QStringList glyphs;
    QRectF box;
    // Does nothing while no glyph is held, so it can be called before the first glyph. The box
    // needs no reset, because the next glyph replaces it.
    const auto endWord = [&] {
        if (glyphs.isEmpty())
            return;
        // Only words with an Arabic letter are turned round. A date such as 2025-04-07 or an
        // amount such as 175,000 already reads from the left and keeps its order.
        if (glyphs.join(QString()).contains(QRegularExpression(QStringLiteral("\\p{Arabic}"))))
            std::reverse(glyphs.begin(), glyphs.end());
        facts.words.append({glyphs.join(QString()), box});
        glyphs.clear();
    };
    for (const test::PdfWord& w : file.words()) {
        // A glyph starts a new word when its top differs by more than 0.1 or it does not begin
        // within 0.5 of the held word's right edge. With that edge at 100, a glyph at 100.3 joins
        // and one at 101 starts afresh.
        if (glyphs.isEmpty() || std::abs(w.box.top() - box.top()) > 0.1 ||
            std::abs(w.box.left() - box.right()) > 0.5)
            endWord();
        // Must come before the append: an empty list is what tells that this glyph opens a word
        // and that the old box no longer counts.
        box = glyphs.isEmpty() ? w.box : box.united(w.box);
        // One glyph may become several letters, as lam-alef does. They stay together as one entry,
        // so reversing the list does not swap them.
        glyphs.append(plainArabic(w.text));
    }
    // The last word has no following glyph to close it.
    endWord();
    if (!shotName.isEmpty())
        file.shoot(shotName, 100);
    return facts;
}

// The left edge of the first word that is `text`, or -1.
qreal leftOf(const PdfFacts& facts, const QString& text)
{
    // The whole word must match, after the same clean-up as the page's text. With repeated words
    // the first one in reading order of the file wins.
    for (const auto& [w, box] : facts.words)
        if (w == text)
            return box.left();
    return -1;
}

// Every word lies inside the page's margins (2 at the top, 16 at the foot, 8 at the sides).
bool insideMargins(const PdfFacts& facts)
{
    // 16 is both sides together and 18 the top with the foot. On a page of 595 by 420 the words
    // must lie between 8 and 587 across and 2 and 404 down, give or take the half point allowed
    // below.
    const QRectF inside(8, 2, facts.size.width() - 16, facts.size.height() - 18);
    for (const auto& [w, box] : facts.words)
        if (!inside.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) {
            qWarning("%s at %g,%g-%g,%g lies outside", qPrintable(w), box.left(), box.top(), box.right(),
                     box.bottom());
            return false;
        }
    // A page with no words fails, so an empty or unreadable PDF cannot pass as well laid out.
    return !facts.words.isEmpty();
}

QString pngBase64(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x00, 0x96, 0x88));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

PaymentReceiptData payment()
{
    return test::samplePayment();
}

// A merchant signed in on a store, with or without a `print_settings` row.
struct Shop
{
    // Declared before the context, which is made over its client, preferences and clock, so that
    // it is destroyed after it.
    test::StoreFixture store;
    QString uid;
    std::unique_ptr<test::FakeContext> fx;

    Shop()
    {
        // A fixed time makes the stamp predictable. A test that needs another time sets the clock
        // again before build().
        store.clock.set(QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
        uid = store.addMerchant(kPhone, kPassword);
        if (!store.signIn(kPhone, kPassword))
            qFatal("the merchant did not sign in");
        test::must(store.prefs.setText(QStringLiteral("UserID"), uid), "store the merchant");
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
    }
    // Call it before build(), which reads the row; without a call the receipt falls back on its
    // defaults. The merchant's id is inserted last, so it replaces any user_id among the given
    // values.
    void settings(const RowMap& values)
    {
        RowMap row = values;
        row.insert(QStringLiteral("user_id"), uid);
        test::insertReturningId(store.client(), QStringLiteral("print_settings"), row);
    }
    // A failed build is logged with its reason and comes back as empty bytes, so the caller's own
    // checks on the PDF fail next to that message.
    QByteArray build(const PaymentReceiptData& p = payment())
    {
        const Result<QByteArray> pdf = test::run(buildA5Receipt(fx->context, p));
        if (!pdf.ok())
            qWarning("%s", test::why(pdf));
        return pdf.ok() ? pdf.value() : QByteArray();
    }
};

// Has no logo. Tests add one, or replace a value, by inserting under the same key.
RowMap fullSettings()
{
    return RowMap{{"store_name", QStringLiteral("معرض النور")},
                  {"phone1", QStringLiteral("07701112222")},
                  {"phone2", QStringLiteral("07803334444")},
                  {"notes", QStringLiteral("البضاعة المباعة لا ترد")}};
}

// The first two are the payment's texts as they come in; the other three are what the receipt
// should print for them.
struct Amounts
{
    QString paid;
    QString remaining;
    QString before;
    QString paidText;
    QString remainingText;
};

// The two texts go into the store's row; the flags tell whether their lines should appear on the
// page.
struct StoreLines
{
    QString phone2;
    QString notes;
    bool secondPhone;
    bool generalNote;
};

} // namespace

// QTest carries these types in its data columns as meta types, and the macro has to stand outside
// the unnamed namespace that holds the structs.
Q_DECLARE_METATYPE(Amounts)
Q_DECLARE_METATYPE(StoreLines)
Q_DECLARE_METATYPE(A5ReceiptVariant)

class A5ReceiptTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // QTest runs a slot ending in _data first, then the slot of the same name once for each row it
    // added.
    void amounts_data();
    void amounts();
    void theDocumentPrintsThePayment();
    void storeLinesOnlyWhenFilled_data();
    void storeLinesOnlyWhenFilled();
    void stampFollowsTheClock_data();
    void stampFollowsTheClock();
    void noStoreRowGivesTheDefaults();
    void anotherMerchantsRowIsNotRead();
    void logo_data();
    void logo();
    void onePageWhateverTheTexts_data();
    void onePageWhateverTheTexts();
    void detailsAlignment_data();
    void detailsAlignment();
    void failuresAreToldInArabic();
};

void A5ReceiptTest::amounts_data()
{
    QTest::addColumn<Amounts>("a");
    // The amount before is the sum of the other two: 25,000 + 150,000 = 175,000. The decimals of
    // the incoming texts are not printed.
    QTest::newRow("decimal texts") << Amounts{QStringLiteral("25000.0"), QStringLiteral("150000.0"),
                                              QStringLiteral("175,000"), QStringLiteral("25,000"),
                                              QStringLiteral("150,000")};
    // Separators in the incoming text do not stop it from being read: 25,000 + 1,150,000 =
    // 1,175,000.
    QTest::newRow("with separators") << Amounts{QStringLiteral("25,000"), QStringLiteral("1,150,000"),
                                                QStringLiteral("1,175,000"), QStringLiteral("25,000"),
                                                QStringLiteral("1,150,000")};
    // With the paid amount at 0, the amount before equals what remains, 150,000.
    QTest::newRow("unreadable paid counts as 0")
        << Amounts{QStringLiteral("abc"), QStringLiteral("150000"), QStringLiteral("150,000"),
                   QStringLiteral("0"), QStringLiteral("150,000")};
    QTest::newRow("both unreadable") << Amounts{QString(), QStringLiteral("—"), QStringLiteral("0"),
                                                QStringLiteral("0"), QStringLiteral("0")};
    // 999.5 rounds up to 1,000 and 0.4 down to 0. The sum, 999.9, also prints as 1,000.
    QTest::newRow("rounded whole") << Amounts{QStringLiteral("999.5"), QStringLiteral("0.4"),
                                              QStringLiteral("1,000"), QStringLiteral("1,000"),
                                              QStringLiteral("0")};
}

void A5ReceiptTest::amounts()
{
    QFETCH(Amounts, a);
    PaymentReceiptData p = payment();
    p.amountPaid = a.paid;
    p.remainingAfter = a.remaining;
    // Needs neither store nor PDF: the amounts are already final texts in the A5Receipt.
    const A5Receipt r = a5Receipt(p, A5ReceiptStore(), QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
    QCOMPARE(r.amountBefore, a.before);
    QCOMPARE(r.amountPaid, a.paidText);
    QCOMPARE(r.remainingAfter, a.remainingText);
}

// The whole road over the store: the payment's texts, the three amounts without the currency,
// the store's lines, one landscape A5 page, and the two tables' cells from the left edge as
// listed, so the customer's name stands at the right end.
void A5ReceiptTest::theDocumentPrintsThePayment()
{
    Shop shop;
    shop.settings(fullSettings());
    const QByteArray pdf = shop.build();
    QVERIFY(pdf.startsWith("%PDF"));
    const PdfFacts facts = readPdf(pdf, QStringLiteral("a5-receipt"));
    QCOMPARE(facts.pages, 1);
    // Landscape A5: the PDF writer keeps the size in whole points.
    QVERIFY2(facts.pageSize.contains(QStringLiteral("(A5)")), qPrintable(facts.pageSize));
    // The exact page size has fractions of a point while the file holds whole ones, hence a
    // tolerance of less than one point.
    QVERIFY2(std::abs(facts.size.width() - a5PageWidth) < 1 &&
                 std::abs(facts.size.height() - a5PageHeight) < 1,
             qPrintable(facts.pageSize));
    QVERIFY(insideMargins(facts));
    for (const QString& amount :
         {QStringLiteral("150,000"), QStringLiteral("25,000"), QStringLiteral("175,000")})
        QVERIFY2(facts.text.contains(amount), qPrintable(facts.text));
    QVERIFY(!facts.text.contains(QStringLiteral("د.ع")));
    for (const QString& part :
         {QStringLiteral("معرض"), QStringLiteral("ثلاجة"), QStringLiteral("2025-04-07"),
          QStringLiteral("07701112222"), QStringLiteral("07803334444"), QStringLiteral("ترد")})
        QVERIFY2(facts.text.contains(part), qPrintable(part));
    // Searches the whole page, so it holds only while no other printed value, such as a phone,
    // date or amount, contains these two digits.
    QVERIFY(!facts.text.contains(QStringLiteral("42")));
    // From the left: notes, due date, payment date, item, customer; then after, paid, before.
    const qreal notes = leftOf(facts, QStringLiteral("ملاحظات"));
    const qreal item = leftOf(facts, QStringLiteral("الصنف"));
    const qreal customer = leftOf(facts, QStringLiteral("العميل"));
    QVERIFY2(leftOf(facts, QStringLiteral("الاستحقاق")) > notes, "due date");
    // The later date is the due date, left of the payment date. The print stamp writes its date
    // with slashes, so it cannot be taken for either.
    QVERIFY2(leftOf(facts, QStringLiteral("2025-04-07")) < leftOf(facts, QStringLiteral("2025-03-07")),
             "dates");
    // leftOf() gives -1 for a missing word. Notes must be found, and the other two must each lie
    // further right, so a missing one fails here.
    QVERIFY2(notes >= 0 && item > notes && customer > item, qPrintable(facts.text));
    QVERIFY(leftOf(facts, QStringLiteral("150,000")) < leftOf(facts, QStringLiteral("25,000")));
    QVERIFY(leftOf(facts, QStringLiteral("25,000")) < leftOf(facts, QStringLiteral("175,000")));
}

void A5ReceiptTest::storeLinesOnlyWhenFilled_data()
{
    QTest::addColumn<StoreLines>("s");
    QTest::newRow("both") << StoreLines{QStringLiteral("07803334444"), QStringLiteral("لا ترد"), true, true};
    QTest::newRow("no second phone") << StoreLines{QString(), QStringLiteral("لا ترد"), false, true};
    QTest::newRow("no note") << StoreLines{QStringLiteral("07803334444"), QString(), true, false};
    QTest::newRow("neither") << StoreLines{QString(), QString(), false, false};
}

void A5ReceiptTest::storeLinesOnlyWhenFilled()
{
    QFETCH(StoreLines, s);
    Shop shop;
    // The first phone is empty in every row of the data, so its label is counted without a number
    // beside it.
    shop.settings(RowMap{{"store_name", QStringLiteral("معرض النور")},
                         {"phone1", QString()},
                         {"phone2", s.phone2},
                         {"notes", s.notes}});
    const PdfFacts facts = readPdf(shop.build());
    // Checked first, because an unreadable PDF would have no text and could satisfy the check for
    // an absent note.
    QCOMPARE(facts.pages, 1);
    // The first phone's line stands even when that phone is empty.
    QCOMPARE(facts.text.count(QStringLiteral("الهاتف")), s.secondPhone ? 2 : 1);
    QCOMPARE(facts.text.contains(QStringLiteral("عامة")), s.generalNote);
}

void A5ReceiptTest::stampFollowsTheClock_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("stamp");
    // The hour has no leading zero and runs to 24 hours, while the minutes keep two digits: 9:05,
    // 21:05, 0:00.
    QTest::newRow("morning") << QTime(9, 5) << QStringLiteral("2025/03/07 9:05");
    QTest::newRow("evening") << QTime(21, 5) << QStringLiteral("2025/03/07 21:05");
    QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("2025/03/07 0:00");
}

void A5ReceiptTest::stampFollowsTheClock()
{
    QFETCH(QTime, at);
    QFETCH(QString, stamp);
    Shop shop;
    // Replaces the time set by Shop's constructor, and must come before build(), which takes the
    // stamp from this clock.
    shop.store.clock.set(QDateTime(QDate(2025, 3, 7), at));
    const PdfFacts facts = readPdf(shop.build());
    QVERIFY2(facts.text.contains(stamp), qPrintable(facts.text));
}

void A5ReceiptTest::noStoreRowGivesTheDefaults()
{
    // settings() is deliberately not called, so the merchant is signed in but has no row.
    Shop shop;
    const PdfFacts facts = readPdf(shop.build(), QStringLiteral("a5-receipt-no-store"));
    QCOMPARE(facts.pages, 1);
    // This word is part of the default store name, which anotherMerchantsRowIsNotRead() compares
    // in full.
    QVERIFY2(facts.text.contains(QStringLiteral("المتجر")), qPrintable(facts.text));
    QCOMPARE(facts.images, 0);
    QCOMPARE(facts.text.count(QStringLiteral("الهاتف")), 1);
    QVERIFY(!facts.text.contains(QStringLiteral("عامة")));
    QVERIFY(facts.text.contains(QStringLiteral("175,000")));
}

// Nobody reads another merchant's row, whatever id the device holds: the store refuses it.
void A5ReceiptTest::anotherMerchantsRowIsNotRead()
{
    Shop shop;
    const QString other = shop.store.merchant(QStringLiteral("00000000-0000-0000-0000-0000000000b2"));
    shop.store.seed(QStringLiteral("print_settings"),
                    RowMap{{"user_id", other}, {"store_name", QStringLiteral("متجر آخر")}});
    // From here the device's id names the other merchant while the session still belongs to the
    // first.
    test::must(shop.store.prefs.setText(QStringLiteral("UserID"), other), "hold the other id");
    const Result<A5ReceiptStore> store = test::run(loadA5ReceiptStore(shop.fx->context));
    // A refused row is not an error: the load succeeds and gives the default name, just as when no
    // row exists.
    QVERIFY2(store.ok(), test::why(store));
    QCOMPARE(store.value().storeName, QStringLiteral("اسم المتجر"));
}

void A5ReceiptTest::logo_data()
{
    QTest::addColumn<QString>("logo");
    QTest::addColumn<int>("images");
    QTest::newRow("wide logo") << pngBase64(QSize(400, 100)) << 1;
    QTest::newRow("square logo") << pngBase64(QSize(120, 120)) << 1;
    // A logo that cannot be read, like an empty one, leaves the receipt without a picture; it does
    // not fail the build.
    QTest::newRow("not base64") << QStringLiteral("%%% not base64 ***") << 0;
    QTest::newRow("base64 of no image")
        << QString::fromLatin1(QByteArray("hello, not a picture").toBase64()) << 0;
    QTest::newRow("empty") << QString() << 0;
}

void A5ReceiptTest::logo()
{
    QFETCH(QString, logo);
    QFETCH(int, images);
    // Tests the decoding alone first. The same expectation is then checked on the finished page
    // through the number of pictures.
    QCOMPARE(a5ReceiptLogo(logo).isEmpty(), images == 0);
    Shop shop;
    RowMap settings = fullSettings();
    settings.insert(QStringLiteral("report_image_url_desktop"), logo);
    shop.settings(settings);
    const PdfFacts facts =
        readPdf(shop.build(), QStringLiteral("a5-receipt-logo-") + QTest::currentDataTag());
    QCOMPARE(facts.pages, 1);
    QCOMPARE(facts.images, images);
    QVERIFY(insideMargins(facts));
    // The rest of the receipt is the same with or without it.
    for (const QString& part : {QStringLiteral("معرض"), QStringLiteral("175,000"),
                                QStringLiteral("07803334444"), QStringLiteral("ترد")})
        QVERIFY2(facts.text.contains(part), qPrintable(part));
}

void A5ReceiptTest::onePageWhateverTheTexts_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("payment note") << QStringLiteral("note");
    QTest::newRow("customer name") << QStringLiteral("name");
    QTest::newRow("general note") << QStringLiteral("notes");
    QTest::newRow("all of them with a logo") << QStringLiteral("all");
}

// A 2,000-character text is cut short on the one page, and the amounts keep their place.
void A5ReceiptTest::onePageWhateverTheTexts()
{
    QFETCH(QString, field);
    QString longText;
    // The text begins with a 7-character line, then takes 17-character pieces: its length goes 7,
    // 24, 41, 58, 75. At 75, divisible by 5, the short piece comes again, so each 75 characters
    // hold one line break and both breaking and wrapping are tried.
    while (longText.size() < 2000)
        longText +=
            longText.size() % 5 == 0 ? QStringLiteral("ملاحظة\n") : QStringLiteral("ملاحظة طويلة جدا ");
    // The last piece may run past the limit; this brings each case to exactly 2,000 characters.
    longText.truncate(2000);
    const bool all = field == QStringLiteral("all");
    Shop shop;
    RowMap settings = fullSettings();
    // Inserting under an existing key replaces the short note of fullSettings().
    if (field == QStringLiteral("notes") || all)
        settings.insert(QStringLiteral("notes"), longText);
    if (all)
        settings.insert(QStringLiteral("report_image_url_desktop"), pngBase64(QSize(300, 300)));
    shop.settings(settings);
    PaymentReceiptData p = payment();
    if (field == QStringLiteral("note") || all)
        p.note = longText;
    if (field == QStringLiteral("name") || all)
        p.customerName = longText;
    const PdfFacts facts = readPdf(shop.build(p), QStringLiteral("a5-receipt-long-") + field);
    QCOMPARE(facts.pages, 1);
    // The heading of the general note is expected in every case, even where its own text is far
    // too long to fit.
    for (const QString& part :
         {QStringLiteral("175,000"), QStringLiteral("25,000"), QStringLiteral("07701112222"),
          QStringLiteral("07803334444"), QStringLiteral("عامة")})
        QVERIFY2(facts.text.contains(part), qPrintable(part));
    // A single page is not enough: text running over the margins would still count as one page.
    QVERIFY(insideMargins(facts));
}

void A5ReceiptTest::detailsAlignment_data()
{
    QTest::addColumn<A5ReceiptVariant>("variant");
    QTest::newRow("at the right") << A5ReceiptVariant::Standard;
    QTest::newRow("centred") << A5ReceiptVariant::CentredDetails;
}

// The due date stands in the second cell from the left: 24 to 133.5 points wide with 6 of
// padding. Most screens set it against the cell's right; the late list centres it.
void A5ReceiptTest::detailsAlignment()
{
    QFETCH(A5ReceiptVariant, variant);
    // The variant is the only thing that differs between the two rows, so the date's position
    // depends on it alone.
    const A5Receipt receipt =
        a5Receipt(payment(), A5ReceiptStore(), QDateTime(QDate(2025, 3, 7), QTime(9, 5)), variant);
    const PdfFacts facts = readPdf(a5ReceiptPdf(receipt));
    const QString due = QStringLiteral("2025-04-07");
    QRectF box;
    for (const auto& [w, b] : facts.words)
        if (w == due)
            box = b;
    // The box stays null when the date was not found as one whole word, and the positions below
    // would then mean nothing.
    QVERIFY2(!box.isNull(), qPrintable(facts.text));
    // The page less 24 on each side, shared by five equal cells, gives about 109 points each. The
    // second cell then starts near 133, so the date should end near 237 at the right, or have its
    // middle near 188 when centred.
    const qreal cellWidth = (a5PageWidth - 48) / 5;
    const qreal cellLeft = 24 + cellWidth;
    if (variant == A5ReceiptVariant::Standard)
        QVERIFY2(std::abs(box.right() - (cellLeft + cellWidth - 6)) < 1.5,
                 qPrintable(QString::number(box.right())));
    else
        QVERIFY2(std::abs(box.center().x() - (cellLeft + cellWidth / 2)) < 1.5,
                 qPrintable(QString::number(box.center().x())));
}

void A5ReceiptTest::failuresAreToldInArabic()
{
    test::FakeContext fx;
    fx.addMerchant(kPhone, kPassword);
    // Holds for one read only: the last build below uses the same context and succeeds.
    fx.backend.failNext.insert(QStringLiteral("print_settings:select"),
                               Error::of(errc::Network, QStringLiteral("connection refused")));
    const Result<QByteArray> failed = test::run(buildA5Receipt(fx.context, payment()));
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().message, QStringLiteral("تعذر قراءة بيانات المتجر، حاول مرة أخرى"));
    // A family that does not exist must stop the build with its own message, not print the receipt
    // in some substitute font.
    const Result<QByteArray> noFont =
        test::run(buildA5Receipt(fx.context, payment(), A5ReceiptVariant::Standard,
                                 DocumentFont{{QStringLiteral("No Such Family 123")}}));
    QVERIFY(!noFont.ok());
    QCOMPARE(noFont.error().message, QStringLiteral("تعذر تحميل خط الوصل"));
    // No print settings were added to this context, so this also shows that the defaults are
    // enough once the read succeeds.
    const Result<QByteArray> built = test::run(buildA5Receipt(fx.context, payment()));
    QVERIFY2(built.ok(), test::why(built));
}

QTEST_MAIN(A5ReceiptTest)
#include "A5ReceiptTest.moc"
