/*
 * Pins the texts that enum members are stored, logged and named as. Storing and reading are
 * checked as a pair, so a text changed on one side alone fails, and reading an unknown text must
 * give an empty optional rather than some default member.
 */
#include "core/Enums.h"

#include <QTest>

using namespace velto;

class EnumsTest : public QObject
{
    Q_OBJECT
private slots:
    // The stored texts are shared with the backend's rows; each must read back as its member.
    void storedTextsReadBack()
    {
        // Stored text and member name differ here: mm80 is stored as roll_80, so neither can be
        // derived from the other.
        const QList<std::pair<PaperSize, QString>> papers{
            {PaperSize::mm58, "roll_58"}, {PaperSize::mm80, "roll_80"}, {PaperSize::a5, "a5"}};
        for (const auto& [paper, text] : papers) {
            QCOMPARE(storedText(paper), text);
            QCOMPARE(paperSizeFromStored(text), paper);
        }
        const QList<std::pair<DevicePlatform, QString>> platforms{{DevicePlatform::android, "android"},
                                                                  {DevicePlatform::ios, "ios"},
                                                                  {DevicePlatform::windows, "windows"}};
        for (const auto& [platform, text] : platforms) {
            QCOMPARE(storedText(platform), text);
            QCOMPARE(devicePlatformFromStored(text), platform);
        }
    }

    void unknownStoredTexts()
    {
        // The member's own name is no stored text, and the next row shows that case counts.
        QCOMPARE(paperSizeFromStored("mm80"), std::nullopt);
        QCOMPARE(paperSizeFromStored("ROLL_80"), std::nullopt);
        QCOMPARE(paperSizeFromStored(""), std::nullopt);
        QCOMPARE(devicePlatformFromStored("linux"), std::nullopt);
        QCOMPARE(devicePlatformFromStored("Windows"), std::nullopt);
    }

    void diagnosticAndFileTexts()
    {
        // Diagnostic texts do use the member name, prefixed with the enum's, and are not the
        // stored form.
        QCOMPARE(toDiagnosticText(PaperSize::mm80), QStringLiteral("PaperSize.mm80"));
        QCOMPARE(toDiagnosticText(DevicePlatform::ios), QStringLiteral("DevicePlatform.ios"));
        QCOMPARE(toDiagnosticText(PrinterType::network), QStringLiteral("PrinterType.network"));
        QCOMPARE(toDiagnosticText(ExportFormat::excel), QStringLiteral("ExportFormat.excel"));
        // The extension is not the member name either: excel gives xlsx.
        QCOMPARE(fileExtension(ExportFormat::excel), QStringLiteral("xlsx"));
        QCOMPARE(fileExtension(ExportFormat::csv), QStringLiteral("csv"));
    }
};

QTEST_GUILESS_MAIN(EnumsTest)
#include "EnumsTest.moc"
