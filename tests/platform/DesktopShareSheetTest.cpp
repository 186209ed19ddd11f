// The desktop's share: copies in the documents' Velto folder under names that stay inside it, and
// the folder opened.
#include "platform/DesktopShareSheet.h"

#include "platform/Files.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;

namespace {

// The machine's files, with the documents in a folder of the test's own.
class TestFiles : public DesktopFiles
{
public:
    explicit TestFiles(QString documents) : m_documents(std::move(documents)) {}
    // The one thing replaced; reading, writing and the rest go to the real disk through
    // DesktopFiles.
    QString documentsDirectory() const override { return m_documents; }

private:
    QString m_documents;
};

// Every file under `root`, relative to it.
QStringList filesUnder(const QString& root)
{
    QStringList found;
    // Hidden files are included so that a leftover with a leading dot is found too. Folders are
    // not reported, so an empty one goes unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, and callers compare whole lists.
    found.sort();
    return found;
}

} // namespace

// Each share is followed from a source in temp to its copy in documents/Velto, and then to the
// folder recorded by the fake links. The sheet works on references to the files and links held
// here, so both must outlive it.
class DesktopShareSheetTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before each test and each data row, and replacing the pointer deletes the previous
        // folder. Listings and the record of opened folders therefore start empty.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Only the documents folder is made; the Velto folder inside it is left for the share to
        // create.
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("documents"))));
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("temp"))));
        m_files = std::make_unique<TestFiles>(m_root->filePath(QStringLiteral("documents")));
        m_links = std::make_unique<test::FakeExternalLinks>();
    }

    void copiesLandInTheFolderUnderSafeNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("receipt picture")
            << QStringLiteral("receipt_1717171717171.png") << QStringLiteral("receipt_1717171717171.png");
        QTest::newRow("arabic report")
            << QStringLiteral("فواتير_اليوم.pdf") << QStringLiteral("فواتير_اليوم.pdf");
        // Only the slashes change. The dots may stay, because without a separator they no longer
        // lead anywhere.
        QTest::newRow("climbing out")
            << QStringLiteral("../../outside.png") << QStringLiteral(".._.._outside.png");
        // Here the dots are the whole name, which would mean the parent folder, so they are
        // replaced as well.
        QTest::newRow("dots alone") << QStringLiteral("..") << QStringLiteral("__");
        QTest::newRow("absolute path") << QStringLiteral("/etc/passwd") << QStringLiteral("_etc_passwd");
        // Eight forbidden characters, each turned into one underscore, so the name keeps its
        // length.
        QTest::newRow("characters no file name holds")
            << QStringLiteral("a\\b:c*d?e\"f<g>h|i.pdf") << QStringLiteral("a_b_c_d_e_f_g_h_i.pdf");
        QTest::newRow("line break") << QStringLiteral("line\nbreak.png") << QStringLiteral("line_break.png");
        // Blanks are cut at the ends only; the one between the words stays.
        QTest::newRow("surrounding blanks")
            << QStringLiteral("  وصل الدفع.png ") << QStringLiteral("وصل الدفع.png");
        // A null name falls back to the source's own file name. Its extension stays .bin although
        // the type given is image/png.
        QTest::newRow("no name offered") << QString() << QStringLiteral("source.bin");
    }

    void copiesLandInTheFolderUnderSafeNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, stored);
        const QString source = m_root->filePath(QStringLiteral("temp/source.bin"));
        // The length is spelled out because of the zero byte in the middle: read as a plain C
        // string, the data would end after 8 of its 18 bytes.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\xff picture", 18);
        QVERIFY(m_files->writeAll(source, bytes).ok());

        DesktopShareSheet sheet(*m_files, *m_links);
        SharedFile file;
        file.path = source;
        file.mimeType = QStringLiteral("image/png");
        file.name = offered;
        const QList<SharedFile> files = {file};
        const Status shared =
            test::run(sheet.share(files, QStringLiteral("🧾 وصل دفع"), QStringLiteral("وصل الدفع")));
        QVERIFY2(shared.ok(), shared.ok() ? "" : qPrintable(shared.error().message));

        const QString folder = m_root->filePath(QStringLiteral("documents/Velto"));
        // Lists the whole root and not just the Velto folder. Unchanged, "../../outside.png" would
        // land directly in the root, still within this listing. The source must be there as well,
        // since a share copies and does not move.
        QCOMPARE(filesUnder(m_root->path()), QStringList({QStringLiteral("documents/Velto/") + stored,
                                                          QStringLiteral("temp/source.bin")}));
        QCOMPARE(*m_files->readAll(folder + QLatin1Char('/') + stored), bytes);
        // One entry, and it is the folder, not the copied file.
        QCOMPARE(m_links->openedFiles, QStringList{folder});
    }

    void severalFilesAndALaterCopyOfTheSameName()
    {
        const QString first = m_root->filePath(QStringLiteral("temp/a.pdf"));
        const QString second = m_root->filePath(QStringLiteral("temp/b.png"));
        QVERIFY(m_files->writeAll(first, "report").ok());
        QVERIFY(m_files->writeAll(second, "picture").ok());
        DesktopShareSheet sheet(*m_files, *m_links);
        // The first file brings a name of its own; the second has none and is expected under its
        // source name, b.png.
        QList<SharedFile> files = {
            {first, QStringLiteral("application/pdf"), QStringLiteral("تسديدات_يومية.pdf")},
            {second, QStringLiteral("image/png"), QString()}};
        QVERIFY(test::run(sheet.share(files, QString(), QString())).ok());
        const QString folder = m_root->filePath(QStringLiteral("documents/Velto/"));
        QCOMPARE(*m_files->readAll(folder + QStringLiteral("تسديدات_يومية.pdf")), QByteArray("report"));
        QCOMPARE(*m_files->readAll(folder + QStringLiteral("b.png")), QByteArray("picture"));

        // The day's report shared again replaces the earlier copy.
        QVERIFY(m_files->writeAll(first, "report, later").ok());
        // Only the report is shared the second time.
        files.removeLast();
        QVERIFY(test::run(sheet.share(files, QString(), QString())).ok());
        QCOMPARE(*m_files->readAll(folder + QStringLiteral("تسديدات_يومية.pdf")),
                 QByteArray("report, later"));
        // One opening per share, not per file: three files were handed over in two calls.
        QCOMPARE(m_links->openedFiles.size(), 2);
    }

    void failuresAreReported()
    {
        DesktopShareSheet sheet(*m_files, *m_links);
        // A file that is not there: nothing copied, no folder opened.
        QList<SharedFile> missing = {
            {m_root->filePath(QStringLiteral("temp/gone.png")), QStringLiteral("image/png"), QString()}};
        Status shared = test::run(sheet.share(missing, QString(), QString()));
        QVERIFY(!shared.ok());
        QVERIFY(m_links->openedFiles.isEmpty());
        // Nothing was written to temp in this test, so the root holds no file at all unless the
        // failed share left one, even a partial copy.
        QCOMPARE(filesUnder(m_root->path()), QStringList());

        // A folder no file manager opens: the copy stays, the share is not reported as done.
        const QString source = m_root->filePath(QStringLiteral("temp/receipt.png"));
        QVERIFY(m_files->writeAll(source, "picture").ok());
        // The fake now refuses to open anything, so the share fails only after the copy has been
        // made.
        m_links->accept = false;
        const QList<SharedFile> files = {{source, QStringLiteral("image/png"), QString()}};
        shared = test::run(sheet.share(files, QString(), QString()));
        QVERIFY(!shared.ok());
        QVERIFY(m_files->exists(m_root->filePath(QStringLiteral("documents/Velto/receipt.png"))));
        // ... and says where the copy is, so the merchant can be told.
        QCOMPARE(shared.error().code, QString(kSharedFilesLeft));
        // The details carry the folder in the platform's own notation, which on Windows means
        // backslashes.
        QCOMPARE(shared.error().details,
                 QDir::toNativeSeparators(m_root->filePath(QStringLiteral("documents/Velto"))));

        // Nothing offered at all.
        m_links->accept = true;
        // Links accept again by now, so this failure can only come from the empty list and not
        // from a refused folder.
        QVERIFY(!test::run(sheet.share({}, QString(), QString())).ok());
    }

private:
    // Declared first and so destroyed last, after the files and links that work with paths inside
    // it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<TestFiles> m_files;
    std::unique_ptr<test::FakeExternalLinks> m_links;
};

QTEST_GUILESS_MAIN(DesktopShareSheetTest)
#include "DesktopShareSheetTest.moc"
