/*
 * Checks DesktopFiles on the real disk: bytes written come back unchanged, a missing file is an
 * error to read but not to remove, and a failed write reports "io" and leaves what was there. Each
 * test that writes has a QTemporaryDir of its own, so the tests share no state.
 */
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;

class FilesTest : public QObject
{
    Q_OBJECT
private slots:
    void writeReadExistsRemove()
    {
        QTemporaryDir dir;
        DesktopFiles files;
        // A path with blanks, Arabic and a sub-folder that does not exist yet.
        const QString path = dir.filePath(QStringLiteral("sub folder/إيصال 1.png"));
        // The length is given because the data holds a zero byte: taken as a C string it would end
        // after 8 of the 10 bytes.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);

        QVERIFY(!files.exists(path));
        QVERIFY(!files.readAll(path).ok());
        QVERIFY(files.writeAll(path, bytes).ok());
        QVERIFY(files.exists(path));
        const Result<QByteArray> read = files.readAll(path);
        QVERIFY(read.ok());
        QCOMPARE(*read, bytes);

        // Seven bytes over ten: the compare also fails if a tail of the longer content stays
        // behind.
        QVERIFY(files.writeAll(path, "shorter").ok());
        QCOMPARE(*files.readAll(path), QByteArray("shorter"));

        QVERIFY(files.remove(path).ok());
        QVERIFY(!files.exists(path));
        QVERIFY(files.remove(path).ok()); // removing what is not there is no failure
    }

    void failedWriteKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        DesktopFiles files;
        const QString path = dir.filePath("receipt.png");
        QVERIFY(files.writeAll(path, "first").ok());
        // A read-only folder still lets an existing file be written in place, so the failure
        // expected below needs a write that goes through a new file.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const Status status = files.writeAll(path, "second");
        // Put back before any check: a failing check returns at once, and QTemporaryDir could not
        // empty a read-only folder.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (status.ok())
            QSKIP("the folder stayed writable (running as root)");
        QCOMPARE(status.error().code, QStringLiteral("io"));
        QCOMPARE(*files.readAll(path), QByteArray("first"));
    }

    void writeOverAFolderFails()
    {
        QTemporaryDir dir;
        DesktopFiles files;
        const QString path = dir.filePath("taken");
        QVERIFY(QDir().mkpath(path));
        const Status status = files.writeAll(path, "bytes");
        QVERIFY(!status.ok());
        QCOMPARE(status.error().code, QStringLiteral("io"));
        QCOMPARE(status.error().details, path);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(!files.readAll(path).ok());
    }

    void directories()
    {
        DesktopFiles files;
        QVERIFY(QDir(files.temporaryDirectory()).exists());
        QVERIFY(!files.documentsDirectory().isEmpty());
    }
};

QTEST_GUILESS_MAIN(FilesTest)
#include "FilesTest.moc"
