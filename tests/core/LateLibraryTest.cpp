/*
 * Opens real shared libraries at run time through LateLibrary::open, which tries the candidate
 * names in order and hands the loaded library to a callback that resolves functions into typed
 * pointers. The returned text is empty on success and otherwise says what was missing.
 */
#include "core/LateLibrary.h"

#include <QTest>

using velto::LateLibrary;

namespace {

// zlib: every Qt program has it, under its versioned name.
using ZlibVersion = const char* (*)();

} // namespace

class LateLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void theFirstNameThatLoadsIsTakenAndItsFunctionsWork()
    {
        ZlibVersion version = nullptr;
        // The first candidate cannot load, so success proves that the second one was tried.
        const QString failure = LateLibrary::open(
            {{QStringLiteral("velto-no-such-library"), 3}, {QStringLiteral("z"), 1}}, QStringLiteral("zlib"),
            [&](LateLibrary& library) { library.resolve(version, "zlibVersion"); });
        QCOMPARE(failure, QString());
        QVERIFY(version);
        // Calling through the pointer shows it is the real function, not merely non-null.
        QVERIFY(QByteArray(version()).startsWith('1'));
    }

    void aMissingLibraryOrFunctionSaysWhich()
    {
        bool resolved = false;
        QVERIFY(!LateLibrary::open({{QStringLiteral("velto-no-such-library"), 3},
                                    {QStringLiteral("velto-no-such-library")}},
                                   QStringLiteral("none"), [&](LateLibrary&) { resolved = true; })
                     .isEmpty());
        // Without a library the callback must not run, as there is nothing to resolve from.
        QVERIFY(!resolved);

        ZlibVersion version = nullptr;
        ZlibVersion missing = nullptr;
        const QString failure =
            LateLibrary::open({{QStringLiteral("z"), 1}}, QStringLiteral("zlib"), [&](LateLibrary& library) {
                // The failing name comes first, so the next line shows that one failure does not
                // stop later lookups.
                library.resolve(missing, "velto_no_such_function");
                library.resolve(version, "zlibVersion");
            });
        QCOMPARE(failure, QStringLiteral("zlib has no velto_no_such_function"));
        QVERIFY(!missing);
        QVERIFY(version); // the others are still resolved
    }
};

QTEST_GUILESS_MAIN(LateLibraryTest)
#include "LateLibraryTest.moc"
