// Values on their way into and out of the store's columns: a client's value (text as typed or a
// JSON value as a client sends it) coerced to each column type, then read back. A value the
// store accepts is stored in one form: reading it back and writing that again stores the same.

#include "FuzzInput.h"
#include "backend/local/query/ValueCodec.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace velto;
using namespace velto::local;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    ColumnDef column;
    column.name = QStringLiteral("c");
    column.type = ColumnType(in.ConsumeIntegralInRange<int>(0, int(ColumnType::Json)));
    const bool asJson = in.ConsumeBool();
    const QString text = fuzz::text(in, 2048);
    QVariant value = text;
    if (asJson) {
        // The text as the only element of a JSON array: a number, a truth value, an object …
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]");
        if (!doc.isArray() || doc.array().size() != 1)
            return 0;
        value = doc.array().at(0).toVariant();
        (void)decodeJson(column, doc.array().at(0));
    }
    const Result<QVariant> stored = coerceForColumn(column, value);
    if (!stored)
        return 0;
    // Qt's JSON reader drops a byte-order mark at the start of a string value: not ours to mend.
    if (column.type == ColumnType::Json && stored->toString().contains(QChar(0xFEFF)))
        return 0;
    const QVariant read = decodeStored(column, *stored);
    const Result<QVariant> again = coerceForColumn(column, read);
    FUZZ_CHECK(again.ok(), qPrintable(text));
    FUZZ_CHECK(*again == *stored,
               qPrintable(QStringLiteral("type %1, as JSON %2: %3 → %4 → %5")
                              .arg(int(column.type))
                              .arg(asJson)
                              .arg(QString::fromLatin1(text.toUtf8().toHex(' ')),
                                   QString::fromLatin1(stored->toString().toUtf8().toHex(' ')),
                                   QString::fromLatin1(again->toString().toUtf8().toHex(' ')))));
    return 0;
}
