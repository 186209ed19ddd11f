/*
 * Drives the data export end to end against in-memory fakes and checks the files it leaves on
 * disk. A test builds a shop or a bare context, points the context's files at a real temporary
 * folder, runs `exportData()` on a `DataExportState`, and then picks up the resulting paths from
 * the fake share sheet. CSV files are read back by the small parser here, and workbooks by
 * openpyxl in a separate Python process, so the writers are not checked against their own code.
 * Tests that need openpyxl skip when no Python has it. Signal listeners are connected before the
 * export starts, since notices and progress are seen only as they are emitted.
 */
#include "common/PreferenceKeys.h"
#include "settings/export/DataExportState.h"
#include "settings/export/ExportFiles.h"
#include "settings/export/ExportTables.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velto;
using namespace velto::settings;

namespace {

// Files in memory, but the exports go to a real folder: spreadsheets are written by their library.
class ExportFolderFiles : public test::FakeFiles
{
public:
    // Exports land wherever this points, so overriding it is enough to send them to disk while the
    // rest of the fake stays in memory.
    QString temporaryDirectory() const override { return folder.path(); }
    // QTemporaryDir deletes the folder and its contents when it is destroyed, so this object has
    // to outlive every read of an exported file.
    QTemporaryDir folder;
};

// A Python that has openpyxl, or nothing.
QString openpyxlPython()
{
    // The system interpreter is tried before the one on the PATH, so a virtual environment without
    // openpyxl does not hide a system copy that has it. If both are the same program it is merely
    // probed twice.
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates.append(onPath);
    for (const QString& python : std::as_const(candidates)) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // `waitForFinished` also returns false when the program could not be started, so a missing
        // interpreter is passed over like a slow one. The exit code means something only after a
        // normal exit, and a failed import makes it non-zero.
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return python;
    }
    // An empty path tells the callers to skip their workbook checks.
    return {};
}

// Every sheet of a workbook as openpyxl reads it: {sheet: [[[kind, value], ...] per row]}.
QJsonObject readWorkbook(const QString& python, const QString& path)
{
    // The kind is worked out in Python because JSON alone would leave the tests guessing. `bool`
    // is tested before the numbers since Python counts True as an int. A value that JSON cannot
    // carry, such as a date, makes the script fail, so it cannot slip through as text.
    // `json.dumps` escapes non-ASCII characters, which keeps Arabic intact whatever encoding the
    // process prints in.
    const QString script = QStringLiteral(R"py(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {}
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows(values_only=True):
        cells = []
        for v in row:
            kind = 'none' if v is None else 'bool' if isinstance(v, bool) else \
                   'number' if isinstance(v, (int, float)) else 'text'
            cells.append([kind, v])
        rows.append(cells)
    out[sheet.title] = rows
print(json.dumps(out))
)py");
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), script, path});
    // A failed read gives an object without sheets, so the caller's comparison of sheet names
    // fails, and the Python traceback logged here tells why.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// A CSV text split into records and fields by the quoting rules a spreadsheet reads it with.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    // Without this, an empty text would come out as one record holding one empty field, because
    // the last record is added unconditionally below.
    if (text.isEmpty())
        return records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // The doubled quote has to be recognised before the closing one: in `"a""b"` the
            // second quote is followed by another, so one quote is kept and the field reads a"b.
            // The extra step of `i` passes over the second of the pair.
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            record.append(field);
            field.clear();
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // A record ends at CR LF outside quotes only. A lone CR or LF there falls through to
            // the last branch and stays in the field, so a file with the wrong line ends shows up
            // as a wrong record count.
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    // The last record has no line end after it, so it is added here. A text that did end in CR LF
    // would gain an extra record of one empty field, which the record counts in the tests would
    // catch.
    record.append(field);
    records.append(record);
    return records;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one, so a test that expects an empty
    // file must check that it exists first.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An exported CSV file's text, after the UTF-8 byte-order mark a spreadsheet reads its encoding
// from; a file without the mark reads as a text no test expects.
QString csvText(const QString& path)
{
    const QByteArray bytes = readFile(path);
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("no byte-order mark");
    return QString::fromUtf8(bytes.mid(3));
}

// A merchant's shop on the embedded store: two customers (one without an age), a contract with
// a group and one without, a payment the merchant took and one a delegate took.
struct ExportShop
{
    // The context keeps a pointer to `files`, so the two members belong together and the struct
    // must stay where it was built.
    test::MerchantStore shop;
    ExportFolderFiles files;
    QString delegateId;

    ExportShop()
    {
        shop.fx.context.files = &files;
        // The fixed clock makes the time stamp in the exported file names predictable.
        shop.store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        BackendClient& client = shop.store.client();
        const QString uid = shop.merchant.id;
        // The comma in the note forces a quoted CSV field, and the phone is all digits after its
        // plus sign, which a careless workbook writer could turn into a number.
        const QString ali = test::insertReturningId(client, QStringLiteral("customers"),
                                                    RowMap{{"user_id", uid},
                                                           {"cust_name", QStringLiteral("علي حسن")},
                                                           {"cust_phone", QStringLiteral("+9647701112222")},
                                                           {"cust_age", QStringLiteral("34")},
                                                           {"cust_note", QStringLiteral("زبون, قديم")},
                                                           {"bigner_balance", 150000}});
        // No phone, age or note is given, so this row shows how missing values are written.
        const QString sara =
            test::insertReturningId(client, QStringLiteral("customers"),
                                    RowMap{{"user_id", uid}, {"cust_name", QStringLiteral("سارة")}});
        const QString group = test::addGroup(client, uid, QStringLiteral("السوق"));
        const QString grouped = test::addContract(client, uid, ali, 500000, group);
        test::addContract(client, uid, sara, 200000);
        delegateId = test::addDelegate(client, uid, QStringLiteral("collector"), true);
        // The figures follow on from one another: 500000 less 25000 leaves 475000, and the
        // delegate's 30000 below leaves 445000.
        test::must(test::run(client.rpc(QStringLiteral("save_payment_tx_v2"),
                                        test::paymentParams(uid, grouped, ali, group, 25000, 475000))),
                   "merchant's payment");
        QVariantMap byDelegate = test::paymentParams(uid, grouped, ali, group, 30000, 445000);
        // The delegate id is what sets this payment apart from the merchant's. The export has to
        // turn it into the name "collector", while the first payment has an empty delegate field.
        byDelegate.insert(QStringLiteral("p_delegate_id"), delegateId);
        test::must(test::run(client.rpc(QStringLiteral("save_payment_delegate"), byDelegate)),
                   "delegate's payment");
    }

    AppContext& context() { return shop.fx.context; }
    QList<test::FakeShareSheet::Share>& shares() { return shop.fx.share.shares; }
};

// Takes the second half of each [kind, value] pair. A null turns into an empty string here, so an
// empty cell and an empty text look alike; `cellKinds` tells them apart.
QStringList cellTexts(const QJsonArray& row)
{
    QStringList out;
    for (const QJsonValue& cell : row)
        out.append(cell.toArray().at(1).toVariant().toString());
    return out;
}

QStringList cellKinds(const QJsonArray& row)
{
    QStringList out;
    for (const QJsonValue& cell : row)
        out.append(cell.toArray().at(0).toString());
    return out;
}

// `count` customers of the merchant `uid` in the fake backend, each with a photo of `photoSize`
// characters, answered 1000 rows a page.
void seedCustomersWithPhotos(test::FakeContext& fx, const QString& uid, int count, int photoSize)
{
    // The creation times carry the row number padded to four digits, so row 7 ends in .0007 and
    // row 12 in .0012. Sorting them as text therefore gives the order of insertion for up to 10000
    // rows, which keeps paging by that column steady.
    RowList& customers = fx.backend.tables[QStringLiteral("customers")];
    for (int i = 0; i < count; ++i)
        customers.append(
            RowMap{{"user_id", uid},
                   {"cust_name", QStringLiteral("زبون %1").arg(i)},
                   {"image1", QString(photoSize, QLatin1Char('A' + i % 26))},
                   {"created_at", QStringLiteral("2025-07-15T10:00:00.%1").arg(i, 4, 10, QLatin1Char('0'))}});
}

// The rows a progress line says were written ("…: 2,500 صف" gives 2500).
qsizetype rowsShown(const QString& detail)
{
    // Takes what follows the last ": ", cuts it at the first space and drops the thousands
    // separators. A text without a number, the empty one included, gives 0 because the conversion
    // fails, and the failure test below relies on that.
    QString number = detail.section(QStringLiteral(": "), -1).section(QLatin1Char(' '), 0, 0);
    return number.remove(QLatin1Char(',')).toLongLong();
}

// The files in an export folder that are not yet whole (written under a name of their own).
QStringList partialFiles(const QString& folder)
{
    // Gives bare names, not paths, so callers join them to the folder themselves.
    QStringList out;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        if (file.fileName().endsWith(QStringLiteral(".part")))
            out.append(file.fileName());
    return out;
}

// Shared by the CSV and the workbook test, so both formats are held to the same titles in the same
// order. The tests also index by it: 3 is the delegate's name and 5 the amount.
const QStringList paymentTitles{"اسم العميل",  "المجموعة",      "الصنف",   "اسم المندوب",
                                "تاريخ الدفع", "المبلغ المُسدّد", "ملاحظات", "تاريخ الإنشاء"};

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows of the slot of the same name
// ending in `_data` where there is one. The tests build their own context and folder, so none
// depends on what another left behind.
class DataExportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void csvField_data()
    {
        // The expected field is the raw text in the file, enclosing quotes included, not the value
        // a reader would get back from it.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain text") << QVariant(QStringLiteral("نقدي")) << QStringLiteral("نقدي");
        QTest::newRow("a comma") << QVariant(QStringLiteral("a,b")) << QStringLiteral("\"a,b\"");
        QTest::newRow("a quote") << QVariant(QStringLiteral("قال \"نعم\""))
                                 << QStringLiteral("\"قال \"\"نعم\"\"\"");
        QTest::newRow("a line break")
            << QVariant(QStringLiteral("سطر\nثان")) << QStringLiteral("\"سطر\nثان\"");
        QTest::newRow("a carriage return") << QVariant(QStringLiteral("a\rb")) << QStringLiteral("\"a\rb\"");
        // A missing value and an empty text must stay distinct: the first is written as the word
        // null, the second as nothing at all.
        QTest::newRow("missing") << QVariant() << QStringLiteral("null");
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QString();
        QTest::newRow("whole number") << QVariant(qlonglong(25000)) << QStringLiteral("25000");
        QTest::newRow("decimal") << QVariant(2.5) << QStringLiteral("2.5");
        QTest::newRow("truth value") << QVariant(true) << QStringLiteral("true");
    }
    void csvField()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        // A known second column follows the value under test. The expected text can then end in
        // ",1", which shows both that the field was closed properly and that no line end comes
        // after the last record.
        RowList rows{RowMap{{"notes", value}, {"amount_paid", 1}}};
        const QStringList columns{QStringLiteral("notes"), QStringLiteral("amount_paid")};
        const QByteArray text =
            exportCsvText(rows, columns, exportHeaderTitles(ExportTable::Payments, columns));
        QCOMPARE(QString::fromUtf8(text),
                 QStringLiteral("ملاحظات,المبلغ المُسدّد\r\n") + field + QStringLiteral(",1"));
        // The text on its own carries no byte-order mark, while `csvText` demands one of the
        // finished file, so the mark has to be put in by whatever writes the file.
        QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
    }

    // The columns and titles of each file, in the order a merchant reads them, over the store's
    // real answers (embeds included).
    void csvFilesParsedBack()
    {
        ExportShop s;
        DataExportState state(s.context());
        state.setFormat(ExportFormat::Csv);
        QVERIFY(test::run(state.exportData()));
        QCOMPARE(s.shares().size(), 1);
        const QList<SharedFile> files = s.shares().first().files;
        QCOMPARE(files.size(), 3);
        QCOMPARE(s.shares().first().text, QStringLiteral("تصدير بياناتي من التطبيق"));
        // The stamp comes from the same fake clock the export runs on, so the whole file name can
        // be compared.
        const QString stamp = QString::number(s.shop.store.clock.nowMs());
        QCOMPARE(files.at(0).path,
                 s.files.folder.path() + QStringLiteral("/customers_") + stamp + QStringLiteral(".csv"));

        const QList<QStringList> customers = parseCsv(csvText(files.at(0).path));
        QCOMPARE(customers.size(), 3);
        // The header is checked from both ends: the first three titles, then the eleven from index
        // 12 on, which together with the total of 23 fixes where the pictures start. Of the
        // columns between, 5 and 11 are checked through their values.
        QCOMPARE(customers.at(0).mid(0, 3), QStringList({"اسم العميل", "هاتف العميل", "العمر"}));
        QCOMPARE(customers.at(0).mid(12),
                 QStringList({"النوع", "صورة 1", "صورة 2", "صورة 3", "صورة 4", "صورة 5", "صورة 6", "صورة 7",
                              "صورة 8", "صورة 9", "تاريخ الإنشاء"}));
        QCOMPARE(customers.at(0).size(), 23);
        // The order of the rows is not part of the check, so the name decides which variable a
        // record is assigned to.
        QStringList sara, ali;
        for (const QStringList& record : customers.mid(1))
            (record.first() == QStringLiteral("سارة") ? sara : ali) = record;
        QCOMPARE(sara.at(2), QStringLiteral("null")); // no age
        QCOMPARE(ali.at(2), QStringLiteral("34"));
        QCOMPARE(ali.at(5), QStringLiteral("زبون, قديم"));
        QCOMPARE(ali.at(11), QStringLiteral("150000"));

        const QList<QStringList> contracts = parseCsv(csvText(files.at(1).path));
        QCOMPARE(contracts.at(0),
                 QStringList({"اسم العميل", "المجموعة", "اسم الكفيل", "الصنف", "ملاحظات", "الصورة (Base64)",
                              "سعر البيع", "القسط الشهري", "المبلغ المتبقي", "تاريخ البدء", "تاريخ الاستحقاق",
                              "نسبة الفائدة", "المجموع مع الفائدة", "تاريخ الإنشاء"}));
        QCOMPARE(contracts.size(), 3);
        // Sorting puts the empty group first whichever contract was written first.
        QStringList groups{contracts.at(1).at(1), contracts.at(2).at(1)};
        groups.sort();
        QCOMPARE(groups, QStringList({QString(), QStringLiteral("السوق")})); // no group: empty, not null

        const QString paymentsText = csvText(files.at(2).path);
        // Checked on the raw text, because the parser would accept titles that were needlessly
        // quoted. The mark is already gone, so the titles must be the very first characters.
        QVERIFY(paymentsText.startsWith(paymentTitles.join(QLatin1Char(',')) + QStringLiteral("\r\n")));
        // A closing line end would show in a spreadsheet program as nothing, yet it would change
        // the file's format.
        QVERIFY(!paymentsText.endsWith(QStringLiteral("\r\n")));
        const QList<QStringList> payments = parseCsv(paymentsText);
        QCOMPARE(payments.size(), 3);
        QStringList delegates{payments.at(1).at(3), payments.at(2).at(3)};
        delegates.sort();
        QCOMPARE(delegates, QStringList({QString(), QStringLiteral("collector")}));
        for (const QStringList& record : payments.mid(1)) {
            QCOMPARE(record.at(0), QStringLiteral("علي حسن"));
            QCOMPARE(record.at(1), QStringLiteral("السوق"));
            QCOMPARE(record.at(2), QStringLiteral("ثلاجة"));
        }
    }

    // The workbook read cell by cell by openpyxl: one sheet per file named after the table, texts
    // as texts, numbers as numbers, an empty cell for a missing value.
    void xlsxReadBackCellByCell()
    {
        const QString python = openpyxlPython();
        if (python.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        ExportShop s;
        DataExportState state(s.context());
        // Excel is the format of a new state. Tests that never call `setFormat` therefore export
        // workbooks.
        QCOMPARE(state.format(), ExportFormat::Excel);
        QVERIFY(test::run(state.exportData()));
        const QList<SharedFile> files = s.shares().first().files;
        QCOMPARE(files.size(), 3);
        QVERIFY(files.at(2).path.endsWith(QStringLiteral(".xlsx")));

        // A developer may keep the workbooks to open them in a spreadsheet program.
        if (const QString keep = qEnvironmentVariable("VELTO_KEEP_EXPORTS"); !keep.isEmpty())
            for (const SharedFile& file : files)
                QFile::copy(file.path, keep + QLatin1Char('/') + QFileInfo(file.path).fileName());
        // The files come in the order customers, contracts, payments; the middle one is counted
        // here but not opened.
        const QJsonObject customers = readWorkbook(python, files.at(0).path);
        QCOMPARE(customers.keys(), QStringList({"customers"}));
        const QJsonArray customerRows = customers.value(QStringLiteral("customers")).toArray();
        QCOMPARE(customerRows.size(), 3);
        QCOMPARE(cellTexts(customerRows.at(0).toArray()).first(), QStringLiteral("اسم العميل"));
        for (qsizetype i = 1; i < customerRows.size(); ++i) {
            const QJsonArray row = customerRows.at(i).toArray();
            const QStringList kinds = cellKinds(row);
            if (cellTexts(row).first() == QStringLiteral("سارة")) {
                // The same missing age is the word null in the CSV file, so the two formats treat
                // it differently on purpose of the check.
                QCOMPARE(kinds.at(2), QStringLiteral("none")); // no age: an empty cell
            } else {
                QCOMPARE(kinds.at(1), QStringLiteral("text")); // a phone stays text
                QCOMPARE(cellTexts(row).at(1), QStringLiteral("+9647701112222"));
                QCOMPARE(kinds.at(11), QStringLiteral("number"));
                QCOMPARE(row.at(11).toArray().at(1).toDouble(), 150000.0);
            }
        }

        const QJsonObject payments = readWorkbook(python, files.at(2).path);
        QCOMPARE(payments.keys(), QStringList({"payments"}));
        const QJsonArray paymentRows = payments.value(QStringLiteral("payments")).toArray();
        QCOMPARE(cellTexts(paymentRows.at(0).toArray()), paymentTitles);
        QCOMPARE(paymentRows.size(), 3);
        QList<double> amounts;
        for (qsizetype i = 1; i < paymentRows.size(); ++i) {
            const QJsonArray row = paymentRows.at(i).toArray();
            QCOMPARE(cellTexts(row).first(), QStringLiteral("علي حسن"));
            QCOMPARE(cellKinds(row).at(5), QStringLiteral("number"));
            amounts.append(row.at(5).toArray().at(1).toDouble());
        }
        // Sorted so that the amounts can be compared without relying on the order of the payments.
        std::sort(amounts.begin(), amounts.end());
        QCOMPARE(amounts, QList<double>({25000, 30000}));
    }

    // A photo's base64 is longer than a cell holds: the workbook stays whole and says so in that
    // cell, the CSV file carries the whole text.
    void textLongerThanACell()
    {
        const QString python = openpyxlPython();
        if (python.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        QTemporaryDir dir;
        // An Excel cell holds at most 32767 characters, so 40000 is sure to be too long.
        const QString photo(40000, QLatin1Char('A'));
        RowList rows{RowMap{{"cust_name", QStringLiteral("علي")}, {"image1", photo}}};
        const QStringList columns{QStringLiteral("cust_name"), QStringLiteral("image1")};
        const QStringList titles = exportHeaderTitles(ExportTable::Customers, columns);
        qsizetype cut = 0;
        const QString path = dir.filePath(QStringLiteral("customers.xlsx"));
        // The writer is called directly, without a `DataExportState`, to read the count of cells
        // it could not fill. One row with one overlong photo must give exactly 1.
        QVERIFY(writeExportXlsx(path, QStringLiteral("customers"), rows, columns, titles, &cut).ok());
        QCOMPARE(cut, qsizetype(1));
        // The sheet reads from the right, as the program does.
        QProcess view;
        view.start(python, {QStringLiteral("-c"),
                            QStringLiteral(
                                "import openpyxl, sys; "
                                "print(openpyxl.load_workbook(sys.argv[1]).active.sheet_view.rightToLeft)"),
                            path});
        QVERIFY(view.waitForFinished(60000));
        QCOMPARE(view.readAllStandardOutput().trimmed(), QByteArray("True"));
        const QJsonArray read = readWorkbook(python, path).value(QStringLiteral("customers")).toArray();
        // Row 0 holds the titles, so row 1 is the customer. The short name beside the photo must
        // survive, which shows that one overlong cell does not spoil its row.
        QCOMPARE(cellTexts(read.at(1).toArray()), QStringList({QStringLiteral("علي"), xlsxTooLongText()}));
        // The photo is the last column and no line end follows the last record, so the text must
        // end in the complete photo.
        QVERIFY(QString::fromUtf8(exportCsvText(rows, columns, titles)).endsWith(photo));
    }

    void emptyTableGivesEmptyFile()
    {
        test::MerchantStore shop;
        ExportFolderFiles files;
        shop.fx.context.files = &files;
        // CSV comes first, so its checks have already run if the workbook half is skipped for want
        // of openpyxl.
        for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Excel}) {
            // The share sheet is kept across both passes, so it is emptied for `first()` to mean
            // this pass's export.
            shop.fx.share.shares.clear();
            DataExportState state(shop.fx.context);
            state.setFormat(format);
            // Payments alone stay chosen, and this shop has had none added.
            state.setChosen(ExportTable::Customers, false);
            state.setChosen(ExportTable::Installments, false);
            QVERIFY(test::run(state.exportData()));
            const QString path = shop.fx.share.shares.first().files.first().path;
            if (format == ExportFormat::Csv) {
                // Existence is checked first because `readFile` also gives nothing for a missing
                // file. The size of 0 means that an empty table gets neither titles nor a
                // byte-order mark.
                QVERIFY(QFile::exists(path));
                QCOMPARE(readFile(path).size(), 0);
                continue;
            }
            const QString python = openpyxlPython();
            if (python.isEmpty())
                QSKIP("python3-openpyxl is not installed");
            const QJsonObject book = readWorkbook(python, path);
            QCOMPARE(book.keys(), QStringList({"payments"}));
            const QJsonArray rows = book.value(QStringLiteral("payments")).toArray();
            // A reader may report an empty sheet as having no rows or as one row with a single
            // empty cell, so both are accepted, but a row of titles is not.
            QVERIFY(rows.size() <= 1);
            for (const QJsonValue& row : rows)
                QCOMPARE(cellKinds(row.toArray()), QStringList({"none"}));
        }
    }

    // A backend that answers at most 1000 rows a request still gives every row to the file.
    void everyRowThroughACappedBackend()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        ExportFolderFiles files;
        fx.context.files = &files;
        RowList& customers = fx.backend.tables[QStringLiteral("customers")];
        for (int i = 0; i < 2500; ++i)
            customers.append(RowMap{
                {"user_id", uid},
                {"cust_name", QStringLiteral("زبون %1").arg(i)},
                {"created_at", QStringLiteral("2025-07-15T10:00:00.%1").arg(i, 4, 10, QLatin1Char('0'))}});
        // Pages of at most 1000 rows, whatever was asked: a request without a range gets the first
        // thousand only.
        fx.backend.intercept = [&customers](const Query& query) -> std::optional<Result<RowList>> {
            if (query.kind != QueryKind::Select || query.table != QStringLiteral("customers"))
                return std::nullopt;
            // A request for 5000 rows from offset 2000 is cut to 1000 and gets the 500 that are
            // left, and one from offset 2500 gets none. An exporter that trusted its own limit
            // would stop short of the full table.
            const qint64 count = std::min<qint64>(query.limit.value_or(1000), 1000);
            return Result<RowList>(customers.mid(query.offset.value_or(0), count));
        };
        DataExportState state(fx.context);
        state.setFormat(ExportFormat::Csv);
        state.setChosen(ExportTable::Installments, false);
        state.setChosen(ExportTable::Payments, false);
        QVERIFY(test::run(state.exportData()));
        const QList<QStringList> records = parseCsv(csvText(fx.share.shares.first().files.first().path));
        // 2500 customers and the title line.
        QCOMPARE(records.size(), 2501);
        QSet<QString> names;
        for (const QStringList& record : records.mid(1))
            names.insert(record.first());
        // The count alone would not notice a page read twice in place of another, so the names
        // must all differ as well.
        QCOMPARE(names.size(), 2500);
    }

    void progressPerFile()
    {
        ExportShop s;
        DataExportState state(s.context());
        QStringList seen;
        // `changed` may fire without a new progress text, so repeats in a row are dropped, as is
        // anything shown once the export is no longer busy.
        connect(&state, &DataExportState::changed, &state, [&] {
            if (state.busy() && (seen.isEmpty() || seen.last() != state.progressText()))
                seen.append(state.progressText());
        });
        QVERIFY(test::run(state.exportData()));
        // With three files the steps are thirds, rounded: 1/3 gives 33% and 2/3 gives 67%. The
        // start shows 1%, not 0%.
        QCOMPARE(seen, QStringList({"جارٍ التجهيز... 1%", "جارٍ التجهيز... 33%", "جارٍ التجهيز... 67%",
                                    "جارٍ التجهيز... 100%"}));
        QVERIFY(!state.busy());
    }

    void refusalsAndFailures_data()
    {
        // `failing` selects where the fault is planted: "share" goes to the share sheet, any other
        // non-empty text is used as the key of a backend failure, and an empty one plants none.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("noTable");
        QTest::addColumn<QString>("message");
        QTest::newRow("no table chosen") << QString() << true << QStringLiteral("اختر جدولًا واحدًا على الأقل");
        // The reason the backend gives, "offline", does not reach the merchant and a general text
        // about reading stands in its place, while the share sheet's own reason in the next row is
        // passed on.
        QTest::newRow("a read fails") << QStringLiteral("payments:select") << false
                                      << QStringLiteral("فشل التصدير: تعذر قراءة البيانات");
        QTest::newRow("the share fails")
            << QStringLiteral("share") << false << QStringLiteral("فشل التصدير: لا يمكن فتح المجلد");
    }
    void refusalsAndFailures()
    {
        QFETCH(QString, failing);
        QFETCH(bool, noTable);
        QFETCH(QString, message);
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        ExportFolderFiles files;
        fx.context.files = &files;
        if (failing == QStringLiteral("share"))
            fx.share.failure = QStringLiteral("لا يمكن فتح المجلد");
        else if (!failing.isEmpty())
            fx.backend.failNext.insert(failing,
                                       Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
        DataExportState state(fx.context);
        if (noTable)
            for (ExportTable table :
                 {ExportTable::Customers, ExportTable::Installments, ExportTable::Payments})
                state.setChosen(table, false);
        const auto notices = test::noticesOf(&state);
        QSignalSpy closed(&state, &DataExportState::exported);
        QVERIFY(!test::run(state.exportData()));
        QCOMPARE(*notices, QStringList({message}));
        // A failed export must also release the busy state and keep `exported` silent, or a
        // listener would take the failure for a finished export.
        QVERIFY(!state.busy());
        QCOMPARE(closed.size(), 0);
        // The share case is left out since there the export does get as far as sharing its files.
        if (failing != QStringLiteral("share"))
            QVERIFY(fx.share.shares.isEmpty());
    }

    void successOnlyOnceShared()
    {
        ExportShop s;
        DataExportState state(s.context());
        const auto notices = test::noticesOf(&state);
        QSignalSpy closed(&state, &DataExportState::exported);
        QVERIFY(test::run(state.exportData()));
        QCOMPARE(*notices, QStringList({"تم إنشاء ملفات التصدير بنجاح"}));
        // Exactly one signal is expected, although three files were made.
        QCOMPARE(closed.size(), 1);
    }

    // No file manager shows the folder: the files are whole there, so the export is done and says
    // where they are.
    void filesLeftInTheirFolderAreSaved()
    {
        ExportShop s;
        s.shop.fx.share.leftIn = QStringLiteral("/home/m/Documents/Velto");
        DataExportState state(s.context());
        const auto notices = test::noticesOf(&state);
        QSignalSpy closed(&state, &DataExportState::exported);
        QVERIFY(test::run(state.exportData()));
        // U+2066 and U+2069 isolate the path as left-to-right text, so its slashes and Latin names
        // keep their order inside the Arabic sentence.
        QCOMPARE(*notices,
                 QStringList({"📁 تم حفظ ملفات التصدير في المجلد: \u2066/home/m/Documents/Velto\u2069"}));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!state.busy());
    }

    // A workbook whose cells could not hold some pictures says so in the success message and
    // names the CSV copy, which keeps them whole; a picture that fits, or a CSV copy, gives the
    // plain message.
    void picturesLeftOutAreNamed_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("photoSize");
        QTest::addColumn<QString>("leftIn");
        QTest::addColumn<QString>("message");
        // It starts with a line break and is appended unchanged to either success message, so the
        // warning does not depend on how the files were handed over.
        const QString leftOut = QStringLiteral(
            "\nبعض الصور أطول مما تحمله خلية Excel فلم تُحفظ في ملف Excel، صدّر بصيغة CSV للاحتفاظ بها كاملة.");
        QTest::newRow("a workbook drops a picture")
            << int(ExportFormat::Excel) << 40000 << QString()
            << QStringLiteral("تم إنشاء ملفات التصدير بنجاح") + leftOut;
        QTest::newRow("a workbook left in its folder drops a picture")
            << int(ExportFormat::Excel) << 40000 << QStringLiteral("/home/m/Documents/Velto")
            << QStringLiteral("📁 تم حفظ ملفات التصدير في المجلد: \u2066/home/m/Documents/Velto\u2069") +
                   leftOut;
        // 30000 characters stay under the cell limit of 32767, and 40000 in the other rows go over
        // it.
        QTest::newRow("every picture fits its cell") << int(ExportFormat::Excel) << 30000 << QString()
                                                     << QStringLiteral("تم إنشاء ملفات التصدير بنجاح");
        QTest::newRow("the CSV copy keeps the picture")
            << int(ExportFormat::Csv) << 40000 << QString() << QStringLiteral("تم إنشاء ملفات التصدير بنجاح");
    }
    void picturesLeftOutAreNamed()
    {
        QFETCH(int, format);
        QFETCH(int, photoSize);
        QFETCH(QString, leftIn);
        QFETCH(QString, message);
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        ExportFolderFiles files;
        fx.context.files = &files;
        if (!leftIn.isEmpty())
            fx.share.leftIn = leftIn;
        // Three pictures are left out in the overlong cases, yet the notice must appear once and
        // not once per picture.
        seedCustomersWithPhotos(fx, uid, 3, photoSize);
        DataExportState state(fx.context);
        state.setFormat(ExportFormat(format));
        state.setChosen(ExportTable::Installments, false);
        state.setChosen(ExportTable::Payments, false);
        const auto notices = test::noticesOf(&state);
        QVERIFY(test::run(state.exportData()));
        QCOMPARE(*notices, QStringList({message}));
        if (ExportFormat(format) == ExportFormat::Csv) {
            const QList<QStringList> records = parseCsv(csvText(fx.share.shares.first().files.first().path));
            QCOMPARE(records.size(), 4);
            // The column is looked up by its title, so added columns do not break this check. The
            // photos all have the same length, so any customer's record would do.
            QCOMPARE(records.at(1).at(records.first().indexOf(QStringLiteral("صورة 1"))).size(), photoSize);
        }
    }

    // The rows go to the file on a thread of their own, page after page: the window's event loop
    // turns while the file grows, and the sheet's line tells the table and the rows written so far.
    void writtenWhileTheEventLoopTurns()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        ExportFolderFiles files;
        fx.context.files = &files;
        // 3000 photos of 20000 characters come to about 60 million characters, enough for the
        // writing to last over several turns of the event loop.
        seedCustomersWithPhotos(fx, uid, 3000, 20000);
        DataExportState state(fx.context);
        state.setFormat(ExportFormat::Csv);
        state.setChosen(ExportTable::Installments, false);
        state.setChosen(ExportTable::Payments, false);
        QStringList details;
        // Keeps each different line once, in the order it first appeared, which the rising count
        // below depends on.
        connect(&state, &DataExportState::changed, &state, [&] {
            if (!state.progressDetail().isEmpty() && !details.contains(state.progressDetail()))
                details.append(state.progressDetail());
        });
        // What the event loop saw of the file while it was written: its sizes under its partial name.
        QSet<qint64> partialSizes;
        QTimer watch;
        // A zero interval fires on every turn of the event loop. Were the writing done on this
        // thread without a break, the timer would get no chance to look at the file.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, &state, [&] {
            for (const QString& name : partialFiles(files.folder.path()))
                partialSizes.insert(QFileInfo(files.folder.filePath(name)).size());
        });
        watch.start();
        QVERIFY(test::run(state.exportData()));
        watch.stop();
        // Two different sizes prove that the file was seen growing and not merely seen once.
        QVERIFY2(partialSizes.size() >= 2, qPrintable(QString::number(partialSizes.size())));
        // The rows written so far after each page, rising page by page to the whole table.
        QVERIFY2(details.size() >= 4, qPrintable(details.join(QLatin1Char('\n'))));
        // The line is shown with 0 rows before the first page is written, so a run in pages of
        // 1000 gives 0, 1,000, 2,000 and 3,000: the four lines required above.
        QCOMPARE(details.first(), QStringLiteral("جارٍ كتابة بيانات العملاء والموردين: 0 صف"));
        QCOMPARE(details.last(), QStringLiteral("جارٍ كتابة بيانات العملاء والموردين: 3,000 صف"));
        for (qsizetype i = 1; i < details.size(); ++i)
            QVERIFY2(rowsShown(details.at(i)) > rowsShown(details.at(i - 1)), qPrintable(details.at(i)));
        // The partial name must be gone once the export ends, leaving the file under its final
        // name.
        QVERIFY(partialFiles(files.folder.path()).isEmpty());
        const QList<QStringList> records = parseCsv(csvText(fx.share.shares.first().files.first().path));
        QCOMPARE(records.size(), 3001);
        // The last record is checked for its full length, since a file closed too early would be
        // cut at its end.
        QCOMPARE(records.last().at(records.first().indexOf(QStringLiteral("صورة 1"))).size(), 20000);
    }

    // A read that fails after pages were already written (the connection lost, the store closed)
    // ends the export with no file of that table at all, neither whole nor cut.
    void failureAfterWrittenPagesLeavesNoFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(ExportFormat::Csv);
        QTest::newRow("xlsx") << int(ExportFormat::Excel);
    }
    void failureAfterWrittenPagesLeavesNoFile()
    {
        QFETCH(int, format);
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        ExportFolderFiles files;
        fx.context.files = &files;
        seedCustomersWithPhotos(fx, uid, 3500, 100);
        // Reads from offsets below 3000 go through and those from 3000 on fail, so pages are
        // already on disk when the error comes.
        fx.backend.intercept = [](const Query& query) -> std::optional<Result<RowList>> {
            if (query.table == QStringLiteral("customers") && query.offset.value_or(0) >= 3000)
                return Result<RowList>(Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
            return std::nullopt;
        };
        DataExportState state(fx.context);
        state.setFormat(ExportFormat(format));
        state.setChosen(ExportTable::Installments, false);
        state.setChosen(ExportTable::Payments, false);
        QStringList details;
        // Unlike the test above, this keeps repeats and empty lines too; `rowsShown` counts the
        // empty ones as 0, so they do not disturb the maximum.
        connect(&state, &DataExportState::changed, &state, [&] { details.append(state.progressDetail()); });
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.exportData()));
        QCOMPARE(*notices, QStringList({"فشل التصدير: تعذر قراءة البيانات"}));
        qsizetype mostShown = 0;
        for (const QString& detail : std::as_const(details))
            mostShown = std::max(mostShown, rowsShown(detail));
        // Without this the test would also pass if the export had failed before writing anything.
        // The bound is 2000 and not 3000 because the last good page need not have been reported
        // before the failure.
        QVERIFY2(mostShown >= 2000, qPrintable(QString::number(mostShown))); // written before it failed
        // The listing takes in every name, so neither a partial file nor a finished one may
        // remain.
        QCOMPARE(QDir(files.folder.path()).entryList(QDir::Files), QStringList());
        QVERIFY(fx.share.shares.isEmpty());
    }

    // The sheet closed while the export ran: the files are still written and shared.
    void exportOutlivesItsSheet()
    {
        ExportShop s;
        auto* state = new DataExportState(s.context());
        // The delayed answer keeps the export waiting at the share sheet, well after the state has
        // been deleted.
        s.shop.fx.share.answerAfterMs = 50;
        // A QCoro task starts running when it is called, so the export is already under way when
        // the state is deleted on the next line. From then on it may not touch the state's
        // members, and the shop must stay alive until the task ends.
        QCoro::Task<bool> running = state->exportData();
        delete state;
        QVERIFY(test::run(std::move(running)));
        QCOMPARE(s.shares().size(), 1);
        QCOMPARE(s.shares().first().files.size(), 3);
    }
};

// Runs on a QCoreApplication, which has the event loop that timers and coroutines need but
// requires no display.
QTEST_GUILESS_MAIN(DataExportTest)
#include "DataExportTest.moc"
