// Names from the merchant's records on their way to paper and to file names: the receipt's
// cleaning of a customer name, and the file name a shared document takes. A printed name keeps
// no direction marks or line breaks; a file name stays one plain name inside its folder.

#include "FuzzInput.h"
#include "platform/DesktopShareSheet.h"
#include "receipts/ReceiptLines.h"

#include <QDir>
#include <QFileInfo>

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    const QString name = fuzz::text(in, 4096);

    for (const auto form : {receipts::ReceiptNameForm::Handheld, receipts::ReceiptNameForm::Desktop}) {
        const QString printed = receipts::cleanReceiptName(name, form);
        FUZZ_CHECK(printed == printed.trimmed(), "trimmed");
        for (const QChar c : printed) {
            const char16_t u = c.unicode();
            FUZZ_CHECK(u != 0x200E && u != 0x200F && (u < 0x202A || u > 0x202E), "no direction marks");
            FUZZ_CHECK(c != QLatin1Char('\n') && c != QLatin1Char('\r'), "one line");
        }
        FUZZ_CHECK(receipts::cleanReceiptName(printed, form) == printed, "cleaning twice changes nothing");
    }

    const QString file = DesktopShareSheet::safeFileName(name);
    FUZZ_CHECK(!file.isEmpty(), "a name");
    FUZZ_CHECK(file != QLatin1String(".") && file != QLatin1String(".."), "no folder");
    for (const QChar c : file)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f && !QStringView(u"/\\:*?\"<>|").contains(c),
                   "a character a file name holds");
    const QString folder = QStringLiteral("/tmp/Velto");
    FUZZ_CHECK(QFileInfo(QDir(folder).filePath(file)).absolutePath() == folder, qPrintable(file));
    FUZZ_CHECK(DesktopShareSheet::safeFileName(file) == file, "cleaning twice changes nothing");
    return 0;
}
