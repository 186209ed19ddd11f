// The texts a receipt prints from a payment: the cleaned customer name, the three amount lines and
// the note line.
#include "receipts/ReceiptLines.h"

#include <QTest>

using namespace velto::receipts;

namespace {

// A row for cleansTheName: one raw name and the text expected from it in each of the two forms,
// since a line break is dropped for Handheld but becomes a blank for Desktop.
struct Name
{
    QString raw;
    QString handheld;
    QString desktop;
};

// The first two fields are the payment's texts as they arrive. The other three are the printed
// lines, where beforeLine is the sum of the two inputs.
struct Amounts
{
    QString paid;
    QString remaining;
    QString beforeLine;
    QString paidLine;
    QString remainingLine;
};

} // namespace

// QTest keeps a row's struct in a QVariant, so the type is declared to the meta-type system, at
// global scope and ahead of the first addColumn.
Q_DECLARE_METATYPE(Name)
Q_DECLARE_METATYPE(Amounts)

class ReceiptLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void cleansTheName_data();
    void cleansTheName();
    void printsTheAmounts_data();
    void printsTheAmounts();
    void printsTheNote();
};

void ReceiptLinesTest::cleansTheName_data()
{
    QTest::addColumn<Name>("n");
    const QString rlm(QChar(0x200F));
    QTest::newRow("mark and line break between words")
        << Name{QStringLiteral("علي") + rlm + QStringLiteral("\nحسن"), QStringLiteral("عليحسن"),
                QStringLiteral("علي حسن")};
    QString marks;
    for (const char16_t mark : {0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E})
        marks += QChar(mark);
    // The blank after the word stands before the closing marks, so trimming has to follow the
    // removal of the marks. The other way round, that blank would stay at the end.
    QTest::newRow("every direction mark, then trimmed")
        << Name{QStringLiteral("  ") + marks + QStringLiteral("سارة ") + marks, QStringLiteral("سارة"),
                QStringLiteral("سارة")};
    // Replacing \r and \n one by one would put two blanks between the words on the desktop.
    QTest::newRow("a Windows line break is one break")
        << Name{QStringLiteral("أحمد\r\nكريم"), QStringLiteral("أحمدكريم"), QStringLiteral("أحمد كريم")};
    QTest::newRow("breaks at the ends go")
        << Name{QStringLiteral("\nمحمد\n"), QStringLiteral("محمد"), QStringLiteral("محمد")};
    // Other marks and long names are left whole: nothing is shortened.
    const QString longName = QString(QStringLiteral("عبدالله ")).repeated(12).trimmed();
    // Twelve times seven letters and a blank, less the trimmed last blank, make 95 characters.
    QTest::newRow("long name kept whole") << Name{longName, longName, longName};
    QTest::newRow("zero-width joiner kept")
        << Name{QStringLiteral("ن") + QChar(0x200D) + QStringLiteral("ور"),
                QStringLiteral("ن") + QChar(0x200D) + QStringLiteral("ور"),
                QStringLiteral("ن") + QChar(0x200D) + QStringLiteral("ور")};
}

void ReceiptLinesTest::cleansTheName()
{
    QFETCH(Name, n);
    QCOMPARE(cleanReceiptName(n.raw, ReceiptNameForm::Handheld), n.handheld);
    QCOMPARE(cleanReceiptName(n.raw, ReceiptNameForm::Desktop), n.desktop);
}

void ReceiptLinesTest::printsTheAmounts_data()
{
    QTest::addColumn<Amounts>("a");
    // Both spellings are read as numbers before adding: 25,000 + 150,000 = 175,000.
    QTest::newRow("separator and decimal texts")
        << Amounts{QStringLiteral("25,000"), QStringLiteral("150000.0"), QStringLiteral("175,000 د.ع"),
                   QStringLiteral("25,000 د.ع"), QStringLiteral("150,000 د.ع")};
    QTest::newRow("unreadable paid counts 0")
        << Amounts{QStringLiteral("abc"), QStringLiteral("150000.0"), QStringLiteral("150,000 د.ع"),
                   QStringLiteral("0 د.ع"), QStringLiteral("150,000 د.ع")};
    QTest::newRow("both empty") << Amounts{QString(), QString(), QStringLiteral("0 د.ع"),
                                           QStringLiteral("0 د.ع"), QStringLiteral("0 د.ع")};
    // 1249.5 rounds up to 1,250 and 0.4 down to 0. The sum, 1249.9, also prints as 1,250.
    QTest::newRow("fractions round to whole dinars")
        << Amounts{QStringLiteral("1249.5"), QStringLiteral("0.4"), QStringLiteral("1,250 د.ع"),
                   QStringLiteral("1,250 د.ع"), QStringLiteral("0 د.ع")};
}

void ReceiptLinesTest::printsTheAmounts()
{
    QFETCH(Amounts, a);
    PaymentReceiptData data;
    data.amountPaid = a.paid;
    data.remainingAfter = a.remaining;
    const ReceiptAmounts amounts = receiptAmounts(data);
    QCOMPARE(receiptMoney(amounts.beforePayment), a.beforeLine);
    QCOMPARE(receiptMoney(amounts.paid), a.paidLine);
    QCOMPARE(receiptMoney(amounts.remaining), a.remainingLine);
}

void ReceiptLinesTest::printsTheNote()
{
    // Blanks, a null string and a tab with a line break count alike as no note, so the placeholder
    // is printed.
    QCOMPARE(receiptNote(QStringLiteral("   ")), QStringLiteral("لا توجد ملاحظات"));
    QCOMPARE(receiptNote(QString()), QStringLiteral("لا توجد ملاحظات"));
    QCOMPARE(receiptNote(QStringLiteral("\t\n")), QStringLiteral("لا توجد ملاحظات"));
    // A real note is printed as typed, its blanks included.
    QCOMPARE(receiptNote(QStringLiteral(" دفعة أولى ")), QStringLiteral(" دفعة أولى "));
}

// No application object is created, which is enough for plain text functions. A test that needs an
// event loop or fonts needs another main macro.
QTEST_APPLESS_MAIN(ReceiptLinesTest)
#include "ReceiptLinesTest.moc"
