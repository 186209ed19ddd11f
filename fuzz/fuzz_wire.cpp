// What a device sends the shared server: a table request's body for any table, read by the
// server's decoder and compiled to a statement, and the bodies of procedure arguments and rows.
// Whatever the bytes, each is read or refused; what is read writes back to a body that reads the
// same again, and a compiled statement names each of its parameters.

#include "FuzzInput.h"
#include "backend/Wire.h"
#include "backend/local/store/Schema.h"
#include "server/pg/PgQueryCompiler.h"

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    const QString table = fuzz::text(in, 64);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QByteArray body(bytes.data(), qsizetype(bytes.size()));

    if (const auto query = wire::decodeQuery(table, body)) {
        const QByteArray again = wire::encodeQuery(*query);
        const auto reread = wire::decodeQuery(table, again);
        FUZZ_CHECK(reread.ok(), again.constData());
        FUZZ_CHECK(wire::encodeQuery(*reread) == again, again.constData());
        // Every value becomes a parameter: as many as the statement's text names.
        if (const auto statement = pg::PgQueryCompiler(local::Schema::instance()).compile(*query))
            FUZZ_CHECK(
                statement->params.isEmpty() ||
                    statement->sql.contains(QLatin1Char('$') + QString::number(statement->params.size())),
                qPrintable(statement->sql));
    }
    if (const auto rows = wire::decodeRows(body)) {
        const QByteArray again = wire::encodeRows(*rows);
        const auto reread = wire::decodeRows(again);
        FUZZ_CHECK(reread.ok() && wire::encodeRows(*reread) == again, again.constData());
    }
    if (const auto args = wire::decodeArguments(body))
        FUZZ_CHECK(wire::decodeArguments(wire::encodeArguments(*args)).ok(), "arguments");
    (void)wire::decodeValue(body);
    (void)wire::decodeError(400, body);
    return 0;
}
