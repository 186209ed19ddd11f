// The payment receipt as a view in its four forms: the texts of its lines (amounts, the cleaned
// name, notes, the store's phones and note), the logo of each form, the widths, and the images the
// captures render from it.
#include "receipts/print/PaymentReceiptView.h"

#include "receipts/print/ReceiptCapture.h"
#include "support/FakePlatform.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace velto;
using namespace velto::receipts;

// Makes the form usable as a column type in the data tables, since addColumn and QFETCH carry
// values through QVariant. The macro has to stand outside every namespace, which is why the type
// is written with its full name.
Q_DECLARE_METATYPE(velto::receipts::ReceiptForm)

namespace {

// The base data that the tests copy and then change one or two fields of. The two amounts are
// spelled differently, one with a grouping comma and one as a decimal, so every use sends both
// spellings through the view's parsing. Together they give 25,000 + 150,000 = 175,000 before the
// payment.
PaymentReceiptData receipt()
{
    PaymentReceiptData data;
    data.customerId = QStringLiteral("c1");
    data.customerName = QStringLiteral("أحمد علي حسين");
    data.item = QStringLiteral("ثلاجة سامسونك 18 قدم");
    data.amountPaid = QStringLiteral("25,000");
    data.remainingAfter = QStringLiteral("150000.0");
    data.paymentDate = QStringLiteral("2025-07-15");
    data.dueDate = QStringLiteral("2025-08-15");
    data.note = QStringLiteral("دفعة نقدية في المحل");
    return data;
}

// A logo of `size` in base64 PNG, as the settings store it: a black frame around a black disc.
QString logoText(QSize size = QSize(600, 300))
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
    image.fill(ui::Theme::white);
    {
        // The inner block ends the painter before the image is saved; a painter still active on
        // the image could leave the drawing unfinished.
        QPainter p(&image);
        p.setPen(QPen(ui::Theme::black, 12));
        // The pen is 12 wide and centred on the line it draws, so an inset of 6, half the pen,
        // keeps the whole frame inside the image.
        p.drawRect(image.rect().adjusted(6, 6, -6, -6));
        p.setBrush(ui::Theme::black);
        // The radius is a quarter of the height: for 600 by 300 it is 75, a disc 150 across that
        // stays clear of the frame.
        p.drawEllipse(image.rect().center(), size.height() / 4, size.height() / 4);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(png.toBase64());
}

// A complete header with both phones, a note and a logo. The same picture is stored under both
// logo keys, so a test that wants to know which key a form reads must remove both first, as
// logoOfEachForm does.
StoreHeader storeHeader(const QString& phone2 = QStringLiteral("07801234567"))
{
    StoreHeader header;
    header.insert(QStringLiteral("store_name"), QStringLiteral("معرض النور للأجهزة المنزلية"));
    header.insert(QStringLiteral("phone1"), QStringLiteral("07701234567"));
    header.insert(QStringLiteral("phone2"), phone2);
    header.insert(QStringLiteral("notes"), QStringLiteral("البضاعة المباعة لا ترد ولا تستبدل"));
    header.insert(QStringLiteral("report_image_url"), logoText());
    header.insert(QStringLiteral("report_image_url_desktop"), logoText());
    return header;
}

// Reads the text a user would see in the label with this object name. The tests depend on those
// object names: renaming a label in the view makes the lookup here fail.
QString labelText(const QWidget& view, const char* name)
{
    const auto* label = view.findChild<QLabel*>(QLatin1String(name));
    // A missing label gives a marker text instead of a null pointer access. The comparison then
    // fails with the name in its message, and a check for an empty text fails too, so an absent
    // label can't pass for an empty one.
    if (!label)
        return QStringLiteral("<no label %1>").arg(QLatin1String(name));
    if (label->textFormat() != Qt::RichText)
        return label->text();
    // Rich text goes through a document that drops tags and decodes entities. Text that was
    // escaped in the label therefore comes back as typed, while unescaped markup would vanish from
    // the result.
    QTextDocument document;
    document.setHtml(label->text());
    QString plain = document.toPlainText();
    // The phones are isolated left to right inside the Arabic line.
    plain.remove(QChar(0x2066));
    // U+2066 opens the isolate and U+2069 closes it. Both are invisible, yet either one left in
    // would make the comparison with the expected text fail.
    plain.remove(QChar(0x2069));
    return plain;
}

// The receipt shown on its own, laid out at its size.
struct ShownView
{
    // A top-level widget held by value, so it closes and is destroyed when the test's local
    // variable goes out of scope.
    PaymentReceiptView view;

    ShownView(ReceiptForm form, PaymentReceiptData data, std::optional<StoreHeader> header, int width = 384,
              const Clock* clock = nullptr)
        : view(form, std::move(data), std::move(header), width, nullptr, clock)
    {
        // The size is settled before the window is shown, so the tests measure the view at its own
        // size hint and not at a default window size.
        view.adjustSize();
        view.show();
        // Waits until the window system has really shown the view; geometry and captures are read
        // only after that. On failure the macro returns from this constructor alone, so the
        // calling test is marked failed but may run on.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
};

// The 80 mm form as its desktop screen frames it: a white box 384 wide with 16 of padding.
struct PreviewBox
{
    // Owns the view: adding it to the layout makes it a child of the box, so the plain pointer
    // below is valid exactly as long as the box and must not be deleted by a test.
    QWidget box;
    PaymentReceiptView* view;

    // The padding goes on all four sides, so the view is left 384 - 2 * padding: 352 for a padding
    // of 16, the full 384 for 0.
    PreviewBox(ReceiptForm form, std::optional<StoreHeader> header, int padding)
    {
        box.setFixedWidth(384);
        auto* layout = new QVBoxLayout(&box);
        layout->setContentsMargins(padding, padding, padding, padding);
        view = new PaymentReceiptView(form, receipt(), std::move(header));
        layout->addWidget(view);
        // The width is already fixed, so this only settles the height that the receipt needs at
        // that width.
        box.adjustSize();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
};

// The names serve as failure messages and, with blanks turned into hyphens, as file names of the
// pictures in shots().
const QList<std::pair<const char*, ReceiptForm>> kForms{
    {"handheld narrow", ReceiptForm::HandheldNarrow},
    {"handheld wide", ReceiptForm::HandheldWide},
    {"desktop 58", ReceiptForm::Desktop58},
    {"desktop 80", ReceiptForm::Desktop80},
};

// Without a logo the result is the invalid size of -1 by -1, which equals no expected size, so a
// missing logo fails the comparison.
QSize logoSize(const QWidget& view)
{
    const auto* logo = view.findChild<QWidget*>(QStringLiteral("logo"));
    return logo ? logo->size() : QSize();
}

int darkPixels(const QImage& image)
{
    // Greyscale with 8 bits has one byte per pixel, so a scan line can be indexed directly by x
    // below. A pixel counts as dark under 128, the middle of the range.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            count += grey.constScanLine(y)[x] < 128 ? 1 : 0;
    return count;
}

// The width passed to the view's constructor. The 80 mm form gets 384 here too, the width of the
// box that PreviewBox puts around it, although its own size hint is 576.
int formWidth(ReceiptForm form)
{
    return form == ReceiptForm::HandheldWide ? 576 : 384;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without the ending then runs once for each row.
class PaymentReceiptViewTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the views are built with the application's theme in
    // place and their measured sizes and colours come from it.
    void initTestCase() { ui::Theme::apply(*qApp); }

    void amountLines_data()
    {
        QTest::addColumn<ReceiptForm>("form");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("paidLine");
        QTest::addColumn<QString>("remainingLine");
        struct Case
        {
            const char* name;
            ReceiptForm form;
            QString paid;
            QString remaining;
            QString before;
            QString paidLine;
            QString remainingLine;
        };
        // The amount before is the sum of the other two after parsing: 25,000 + 150000.0 gives
        // 175,000. An amount that can't be read adds 0 to the sum and is itself printed as 0, so
        // the third row gives 0 + 150,000 = 150,000. Output is grouped in thousands whatever the
        // input looked like.
        const QList<Case> cases{
            {"paid with a separator, remaining a decimal", ReceiptForm::HandheldNarrow,
             QStringLiteral("25,000"), QStringLiteral("150000.0"), QStringLiteral("175,000 د.ع"),
             QStringLiteral("25,000 د.ع"), QStringLiteral("150,000 د.ع")},
            {"the same on the 58 mm form", ReceiptForm::Desktop58, QStringLiteral("25,000"),
             QStringLiteral("150000.0"), QStringLiteral("175,000 د.ع"), QStringLiteral("25,000 د.ع"),
             QStringLiteral("150,000 د.ع")},
            {"unreadable paid counts 0", ReceiptForm::Desktop80, QStringLiteral("خمسة"),
             QStringLiteral("150000"), QStringLiteral("150,000 د.ع"), QStringLiteral("0 د.ع"),
             QStringLiteral("150,000 د.ع")},
            {"unreadable remaining counts 0", ReceiptForm::HandheldWide, QStringLiteral("1,250,000"),
             QString(), QStringLiteral("1,250,000 د.ع"), QStringLiteral("1,250,000 د.ع"),
             QStringLiteral("0 د.ع")},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.form << c.paid << c.remaining << c.before << c.paidLine
                                  << c.remainingLine;
    }
    void amountLines()
    {
        QFETCH(ReceiptForm, form);
        QFETCH(QString, paid);
        QFETCH(QString, remaining);
        PaymentReceiptData data = receipt();
        data.amountPaid = paid;
        data.remainingAfter = remaining;
        // The view is never shown here: its labels are filled during construction, so their texts
        // can be read without a window or a layout pass.
        const PaymentReceiptView view(form, data, storeHeader(), formWidth(form));
        // QTEST compares with the named column of the current row, so these names must match the
        // ones given to addColumn.
        QTEST(labelText(view, "amountBefore"), "before");
        QTEST(labelText(view, "amountPaid"), "paidLine");
        QTEST(labelText(view, "amountRemaining"), "remainingLine");
    }

    // A right-to-left mark and a line break between two words: joined on the handheld forms, one
    // blank between them on the desktop forms; never shortened.
    void customerNameCleaning_data()
    {
        QTest::addColumn<ReceiptForm>("form");
        QTest::addColumn<QString>("shown");
        const QString handheld = QStringLiteral("أحمدعلي");
        const QString desktop = QStringLiteral("أحمد علي");
        QTest::newRow("handheld narrow") << ReceiptForm::HandheldNarrow << handheld;
        QTest::newRow("handheld wide") << ReceiptForm::HandheldWide << handheld;
        QTest::newRow("desktop 58") << ReceiptForm::Desktop58 << desktop;
        QTest::newRow("desktop 80") << ReceiptForm::Desktop80 << desktop;
    }
    void customerNameCleaning()
    {
        QFETCH(ReceiptForm, form);
        PaymentReceiptData data = receipt();
        // The name also has a blank at each end. The expected texts have neither, so the outer
        // blanks are trimmed on the handheld and desktop forms alike. U+200F is the invisible
        // right-to-left mark.
        data.customerName =
            QStringLiteral(" أحمد") + QChar(0x200F) + QLatin1Char('\n') + QStringLiteral("علي ");
        const PaymentReceiptView view(form, data, storeHeader(), formWidth(form));
        QTEST(labelText(view, "customerName"), "shown");
    }

    void noteAndDatesAsGiven()
    {
        PaymentReceiptData data = receipt();
        // A note of blanks alone counts as no note and is replaced by the fixed text for that. The
        // second view below shows the other side: a note with content keeps its outer blanks.
        data.note = QStringLiteral("   ");
        const PaymentReceiptView blank(ReceiptForm::HandheldNarrow, data, storeHeader());
        QCOMPARE(labelText(blank, "note"), QStringLiteral("لا توجد ملاحظات"));

        data.note = QStringLiteral(" قسط مقدم ");
        // The date fields are plain strings. A sentence in place of a date must come through
        // unchanged, neither parsed nor reformatted.
        data.paymentDate = QStringLiteral("لا توجد تسديدات");
        const PaymentReceiptView given(ReceiptForm::Desktop58, data, storeHeader());
        QCOMPARE(labelText(given, "note"), QStringLiteral(" قسط مقدم "));
        QCOMPARE(labelText(given, "paymentDate"), QStringLiteral("لا توجد تسديدات"));
        QCOMPARE(labelText(given, "dueDate"), QStringLiteral("2025-08-15"));
        QCOMPARE(labelText(given, "item"), QStringLiteral("ثلاجة سامسونك 18 قدم"));
    }

    // Texts from the merchant or the customer that look like markup are printed as they were typed.
    void markupPrintedAsTyped()
    {
        PaymentReceiptData data = receipt();
        data.customerName = QStringLiteral("<b>زيد</b>");
        StoreHeader header = storeHeader(QStringLiteral("<i>0780</i>"));
        header.insert(QStringLiteral("notes"), QStringLiteral("<h1>تنبيه</h1>"));
        const PaymentReceiptView view(ReceiptForm::Desktop80, data, header);
        // A QLabel left on its automatic format would take this name for HTML and print it bold
        // without the tags. The format itself is checked because labelText returns the raw text
        // for a label that isn't rich, so the text alone would not show the difference.
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("customerName"))->textFormat(), Qt::PlainText);
        QCOMPARE(labelText(view, "customerName"), QStringLiteral("<b>زيد</b>"));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("storeNote"))->textFormat(), Qt::PlainText);
        // For a rich label, labelText strips real markup, so the tags can appear here only if the
        // view escaped the phone; unescaped, the line would end in a bare 0780.
        QCOMPARE(labelText(view, "phoneLine"),
                 QStringLiteral("اتصل بالأرقام التالية: 07701234567 / <i>0780</i>"));
    }

    void phoneLine_data()
    {
        // The column is a QVariant so that it can hold three states: a text, an empty text, and an
        // invalid value that stands for a header without the key.
        QTest::addColumn<QVariant>("phone2");
        QTest::addColumn<QString>("shown");
        const QString both = QStringLiteral("اتصل بالأرقام التالية: 07701234567 / 07801234567");
        const QString first = QStringLiteral("اتصل بالأرقام التالية: 07701234567");
        QTest::newRow("two phones") << QVariant(QStringLiteral("07801234567")) << both;
        QTest::newRow("second empty") << QVariant(QString()) << first;
        QTest::newRow("second missing") << QVariant() << first;
    }
    void phoneLine()
    {
        QFETCH(QVariant, phone2);
        StoreHeader header = storeHeader();
        // storeHeader() always sets a second phone, so the missing case has to remove the key. An
        // empty and a missing phone must both drop the separating slash along with the number.
        if (phone2.isValid())
            header.insert(QStringLiteral("phone2"), phone2);
        else
            header.remove(QStringLiteral("phone2"));
        // One table row covers the four forms, since the phone line reads the same on each of
        // them.
        for (const auto& [name, form] : kForms) {
            const PaymentReceiptView view(form, receipt(), header, formWidth(form));
            QTEST(labelText(view, "phoneLine"), "shown");
        }
    }

    void storeHeaderLines()
    {
        const PaymentReceiptView view(ReceiptForm::HandheldNarrow, receipt(), storeHeader());
        QCOMPARE(labelText(view, "storeName"), QStringLiteral("معرض النور للأجهزة المنزلية"));
        // The view puts the word for "note" and a colon before the stored text, while the store
        // name above is shown alone.
        QCOMPARE(labelText(view, "storeNote"), QStringLiteral("ملاحظة: البضاعة المباعة لا ترد ولا تستبدل"));
        // The rule is a text of dashes with a fixed count per form: 61 at 384 wide, 71 on the wide
        // handheld form. everyLineFits checks that such a row really fits its label.
        QCOMPARE(labelText(view, "dashedRule"), QString(61, QLatin1Char('-')));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("logo")));

        const PaymentReceiptView wide(ReceiptForm::HandheldWide, receipt(), storeHeader(), 576);
        QCOMPARE(labelText(wide, "dashedRule"), QString(71, QLatin1Char('-')));
    }

    // No header (nobody signed in, or no complete store data): the lines of the store stay empty.
    void noHeader()
    {
        for (const auto& [name, form] : kForms) {
            const PaymentReceiptView view(form, receipt(), std::nullopt, formWidth(form));
            // This also proves that the label exists, because labelText gives a non-empty marker
            // for a missing one.
            QVERIFY2(labelText(view, "storeName").isEmpty(), name);
            // The fixed words before the phones and before the note stay even without a store;
            // only the parts taken from the header are missing.
            QCOMPARE(labelText(view, "phoneLine"), QStringLiteral("اتصل بالأرقام التالية: "));
            QCOMPARE(labelText(view, "storeNote"), QStringLiteral("ملاحظة: "));
            // Without a header the logo widget isn't created at all, so no empty space can be
            // reserved for it.
            QVERIFY2(!view.findChild<QWidget*>(QStringLiteral("logo")), name);
        }
    }

    // Each form shows the logo of its screen kind; a text that is not a base64 image shows nothing.
    void logoOfEachForm_data()
    {
        QTest::addColumn<ReceiptForm>("form");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        const QString handheld = QStringLiteral("report_image_url");
        const QString desktop = QStringLiteral("report_image_url_desktop");
        const QString logo = logoText();
        QTest::newRow("handheld reads its key") << ReceiptForm::HandheldNarrow << handheld << logo << true;
        QTest::newRow("handheld ignores the desktop key")
            << ReceiptForm::HandheldWide << desktop << logo << false;
        QTest::newRow("desktop reads its key") << ReceiptForm::Desktop80 << desktop << logo << true;
        QTest::newRow("desktop ignores the handheld key")
            << ReceiptForm::Desktop58 << handheld << logo << false;
        QTest::newRow("empty text") << ReceiptForm::Desktop58 << desktop << QString() << false;
        // These characters lie outside the base64 alphabet. The next row differs: its text decodes
        // cleanly, but the five bytes it yields are no picture. Both must end without a logo.
        QTest::newRow("not base64") << ReceiptForm::Desktop80 << desktop << QStringLiteral("ليس صورة!")
                                    << false;
        QTest::newRow("base64 of no image") << ReceiptForm::HandheldNarrow << handheld
                                            << QString::fromLatin1(QByteArray("hello").toBase64()) << false;
    }
    void logoOfEachForm()
    {
        QFETCH(ReceiptForm, form);
        QFETCH(QString, key);
        QFETCH(QString, text);
        StoreHeader header = storeHeader();
        // Both keys go first, since storeHeader() fills both; after the insert only the key under
        // test is present and a form reading the other one finds nothing.
        header.remove(QStringLiteral("report_image_url"));
        header.remove(QStringLiteral("report_image_url_desktop"));
        header.insert(key, text);
        const PaymentReceiptView view(form, receipt(), header, formWidth(form));
        QTEST(view.findChild<QWidget*>(QStringLiteral("logo")) != nullptr, "shown");
    }

    // The handheld forms are the receipt width, the 58 mm form 384 with its logo stretched to
    // 384 by 180, the 80 mm form as wide as its box lets it be.
    void widths()
    {
        ShownView narrow(ReceiptForm::HandheldNarrow, receipt(), storeHeader(), 384);
        QCOMPARE(narrow.view.width(), 384);
        // A 2:1 logo fitted to the column inside the padding of 12.
        QCOMPARE(logoSize(narrow.view), QSize(360, 180));

        ShownView wide(ReceiptForm::HandheldWide, receipt(), storeHeader(), 576);
        QCOMPARE(wide.view.width(), 576);

        ShownView d58(ReceiptForm::Desktop58, receipt(), storeHeader());
        QCOMPARE(d58.view.width(), 384);
        // Keeping the proportions of the 600 by 300 logo would give 384 by 192, so a height of 180
        // proves that this form stretches it. The full 384 also shows that no side padding is
        // taken off, unlike on the narrow form.
        QCOMPARE(logoSize(d58.view), QSize(384, 180));

        ShownView alone(ReceiptForm::Desktop80, receipt(), storeHeader());
        // Alone, the form asks for 576. In the box it must accept less: 384 minus 16 on each side
        // leaves 352.
        QCOMPARE(alone.view.sizeHint().width(), 576);
        PreviewBox framed(ReceiptForm::Desktop80, storeHeader(), 16);
        QCOMPARE(framed.view->width(), 384 - 2 * 16);

        // The two date columns share the row equally.
        const auto* paid = wide.view.findChild<QLabel*>(QStringLiteral("paymentDate"));
        // The labels may sit in nested containers, so their positions are mapped into the view
        // before they are compared. The payment date must lie to the right of the due date, first
        // in right-to-left reading.
        const auto* due = wide.view.findChild<QLabel*>(QStringLiteral("dueDate"));
        QCOMPARE(paid->width(), due->width());
        QVERIFY(paid->mapTo(&wide.view, QPoint()).x() > due->mapTo(&wide.view, QPoint()).x());

        ShownView switched(ReceiptForm::HandheldNarrow, receipt(), storeHeader(), 384);
        // Changing the form of a view already on screen must take effect at once: width and dashes
        // are read straight afterwards, with no return to the event loop.
        switched.view.setForm(ReceiptForm::HandheldWide, 576);
        QCOMPARE(switched.view.width(), 576);
        QCOMPARE(labelText(switched.view, "dashedRule"), QString(71, QLatin1Char('-')));
    }

    // Nothing of the receipt reaches beyond its edges or is cut short.
    void everyLineFits()
    {
        for (const auto& [name, form] : kForms) {
            ShownView shown(form, receipt(), storeHeader(), formWidth(form));
            for (const QLabel* label : shown.view.findChildren<QLabel*>()) {
                // The label's rectangle in the coordinates of the view, whatever containers lie
                // between them, so it can be tested against the view's own area.
                const QRect area(label->mapTo(&shown.view, QPoint()), label->size());
                QVERIFY2(shown.view.rect().contains(area), qPrintable(QLatin1String(name) + label->text()));
                // A wrapping text needs a certain height at its actual width, and a lower label
                // would cut off its last lines. The dashes are left out here and measured by width
                // after the loop, as one unbroken row.
                if (label->objectName() != QLatin1String("dashedRule"))
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                             qPrintable(QLatin1String(name) + label->text()));
            }
            const QLabel* dashes = shown.view.findChild<QLabel*>(QStringLiteral("dashedRule"));
            QVERIFY2(dashes->fontMetrics().horizontalAdvance(dashes->text()) <= dashes->width(), name);
        }
    }

    void printTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        // The clock has twelve hours with a leading zero: 9:05 becomes 09:05 AM and 15:30 becomes
        // 03:30 PM.
        QTest::newRow("morning") << QDateTime(QDate(2025, 7, 15), QTime(9, 5))
                                 << QStringLiteral("2025-07-15 09:05 AM");
        QTest::newRow("afternoon") << QDateTime(QDate(2025, 12, 1), QTime(15, 30))
                                   << QStringLiteral("2025-12-01 03:30 PM");
    }
    void printTime()
    {
        QFETCH(QDateTime, now);
        // The view is given only the address of the clock, so the clock is declared first and
        // outlives it.
        test::FakeClock clock(now);
        PaymentReceiptView view(ReceiptForm::Desktop80, receipt(), std::nullopt, 384, nullptr, &clock);
        QTEST(labelText(view, "printTime"), "shown");
        // A later layout takes the time afresh.
        clock.set(now.addSecs(3600));
        // Setting the header lays the receipt out again, and that reads the clock a second time:
        // the morning row moves from 09:05 AM to 10:05 AM.
        view.setHeader(storeHeader());
        // The English locale keeps AM, PM and the digits the same whatever the language of the
        // machine running the test.
        QCOMPARE(
            labelText(view, "printTime"),
            QLocale(QLocale::English).toString(now.addSecs(3600), QStringLiteral("yyyy-MM-dd hh:mm AP")));
    }

    // The 58 mm preview (384 wide) rendered at three times; the handheld captures shrink theirs to
    // the dot width.
    void captures()
    {
        ShownView d58(ReceiptForm::Desktop58, receipt(), storeHeader());
        const std::optional<QByteArray> png = renderReceiptPng(&d58.view, 3.0);
        QVERIFY(png);
        QImage image;
        QVERIFY(image.loadFromData(*png, "PNG"));
        // 384 * 3 = 1152, so the picture's size comes from the given scale.
        QCOMPARE(image.width(), 1152);
        QCOMPARE(image.height(), qRound(d58.view.height() * 3.0));
        // White paper at the corner, black ink on it.
        QCOMPARE(QColor(image.pixel(0, image.height() - 1)), ui::Theme::white);
        // Guards against a blank picture, which would pass the size checks and the white corner
        // above.
        QVERIFY(darkPixels(image) > 0);

        PreviewBox framed(ReceiptForm::Desktop80, storeHeader(), 16);
        // The box is rendered and not the view inside it, so the padding belongs to the picture
        // and the width is again 384 * 3 = 1152.
        const std::optional<QByteArray> boxed = renderReceiptPng(&framed.box, 3.0);
        QVERIFY(boxed && image.loadFromData(*boxed, "PNG"));
        QCOMPARE(image.width(), 1152);

        ShownView narrow(ReceiptForm::HandheldNarrow, receipt(), storeHeader(), 384);
        auto* narrowView = &narrow.view;
        const Result<QByteArray> small = captureReceiptImage(narrowView, 384);
        QVERIFY(small.ok() && image.loadFromData(small.value(), "PNG"));
        QCOMPARE(image.width(), 384);
        // The image is as wide as the view in dots, so a capture that keeps the proportions must
        // also have the view's height. The wide form below is checked the same way at 576.
        QCOMPARE(image.height(), narrow.view.height());

        ShownView wide(ReceiptForm::HandheldWide, receipt(), storeHeader(), 576);
        const Result<QByteArray> large = captureReceiptImage(&wide.view, 576);
        QVERIFY(large.ok() && image.loadFromData(large.value(), "PNG"));
        QCOMPARE(image.width(), 576);
        QCOMPARE(image.height(), wide.view.height());

        // A receipt not on screen gives nothing to print.
        narrowView->hide();
        // The two functions report this differently: the rendering returns an empty optional, the
        // capture a result that isn't ok.
        QVERIFY(!renderReceiptPng(narrowView, 3.0));
        QVERIFY(!captureReceiptImage(narrowView, 384).ok());
    }

    // Pictures of the four forms (VELTO_SHOTS=folder).
    void shots()
    {
        for (const auto& [name, form] : kForms) {
            // The 80 mm form takes its width from what surrounds it, so it is pictured below
            // inside its box and not alone.
            if (form == ReceiptForm::Desktop80)
                continue;
            ShownView shown(form, receipt(), storeHeader(), formWidth(form));
            test::shoot(&shown.view, QStringLiteral("receipt-") + QString::fromLatin1(name).replace(
                                                                      QLatin1Char(' '), QLatin1Char('-')));
        }
        PreviewBox framed(ReceiptForm::Desktop80, storeHeader(), 16);
        test::shoot(&framed.box, QStringLiteral("receipt-desktop-80"));
        // And the picture the 80 mm printer is sent, as the capture renders it.
        if (const QString dir = qEnvironmentVariable("VELTO_SHOTS"); !dir.isEmpty()) {
            // Skipped when the variable is unset or empty, so an ordinary run writes no file here.
            const std::optional<QByteArray> png = renderReceiptPng(&framed.box, 3.0);
            QVERIFY(png);
            QImage image;
            QVERIFY(image.loadFromData(*png, "PNG"));
            // Halves the 1152 pixels to 576. The fast transformation picks existing pixels and
            // doesn't blend neighbours, so scaling adds no new grey tones to the edges.
            image.scaledToWidth(576, Qt::FastTransformation)
                .save(dir + QStringLiteral("/receipt-desktop-80-printed.png"));
        }
        // With a padding of 0 the 58 mm form keeps the full 384 of the box. The missing header
        // gives a picture of the receipt with its store lines empty.
        PreviewBox bare(ReceiptForm::Desktop58, std::nullopt, 0);
        test::shoot(&bare.box, QStringLiteral("receipt-desktop-58-no-header"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PaymentReceiptViewTest)
#include "PaymentReceiptViewTest.moc"
