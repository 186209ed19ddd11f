// The data export's CSV: any table of texts, numbers and missing values. Read back as a CSV
// reader reads it, the file gives every title and every value exactly (a missing one as
// "null"), one record per row.

#include "FuzzInput.h"
#include "settings/export/ExportFiles.h"

#include <QStringDecoder>

using namespace velto;

namespace {

// RFC 4180 as spreadsheets read it: records end at CRLF outside quotes.
QList<QStringList> readCsv(const QString& text)
{
    QList<QStringList> records{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            records.last() << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            records.last() << field;
            field.clear();
            records.append(QStringList());
            ++i;
        } else {
            field += c;
        }
    }
    records.last() << field;
    return records;
}

// UTF-8 as it is in the file: a byte-order mark's bytes at the start are a character too.
QString fromFile(const QByteArray& bytes)
{
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(bytes);
}

// What the file can hold of a text: UTF-8 has no place for a lone surrogate.
QString asStored(const QString& s)
{
    return fromFile(s.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    const int columnCount = in.ConsumeIntegralInRange(1, 5);
    QStringList columns, titles;
    for (int c = 0; c < columnCount; ++c) {
        columns << QStringLiteral("c%1").arg(c);
        titles << fuzz::text(in, 64);
    }
    RowList rows;
    QList<QStringList> expected{titles};
    const int rowCount = in.ConsumeIntegralInRange(0, 6);
    for (int r = 0; r < rowCount; ++r) {
        RowMap row;
        QStringList fields;
        for (int c = 0; c < columnCount; ++c) {
            switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0: // not in this row at all
                fields << QStringLiteral("null");
                break;
            case 1:
                row.insert(columns.at(c), QVariant());
                fields << QStringLiteral("null");
                break;
            case 2: {
                const qint64 n = in.ConsumeIntegral<qint64>();
                row.insert(columns.at(c), n);
                fields << QString::number(n);
                break;
            }
            default: {
                const QString t = fuzz::text(in, 256);
                row.insert(columns.at(c), t);
                fields << t;
            }
            }
        }
        rows << row;
        expected << fields;
    }
    const QByteArray csv = settings::exportCsvText(rows, columns, titles);
    const QList<QStringList> back = readCsv(fromFile(csv));
    FUZZ_CHECK(back.size() == expected.size(), csv.constData());
    for (qsizetype r = 0; r < expected.size(); ++r) {
        FUZZ_CHECK(back.at(r).size() == expected.at(r).size(), csv.constData());
        for (qsizetype c = 0; c < expected.at(r).size(); ++c)
            FUZZ_CHECK(back.at(r).at(c) == asStored(expected.at(r).at(c)),
                       qPrintable(QString::fromLatin1(csv.toHex(' ')) + QStringLiteral(" expected ") +
                                  QString::fromLatin1(asStored(expected.at(r).at(c)).toUtf8().toHex(' '))));
    }
    return 0;
}
