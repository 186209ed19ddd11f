// The query text a request carries: the select list (columns, aliases, embeds with hints and
// their own lists) and the or-filter's logic tree, parsed and then run on the store as the
// signed-in merchant. The input is the table, the select text and the or-filter, one a line.
// Whatever the text, the request answers rows or an error.

#include "FuzzInput.h"
#include "FuzzStore.h"
#include "backend/query/QueryParser.h"

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const QString table = lines.value(0);
    const QString select = lines.value(1);
    const QString orFilter = lines.value(2);
    const bool selectParses = parseSelect(select).ok();
    const bool filterParses = parseOrFilter(orFilter).ok();

    Query query;
    query.table = table.isEmpty() ? QStringLiteral("installments") : table;
    query.columns = select;
    if (lines.size() > 2)
        query.filters.append(Filter{QString(), FilterOp::Or, orFilter});
    query.limit = 20;
    const Result<RowList> rows = fuzz::FuzzStore::instance().execute(query);
    // Text the parser refuses is never run.
    FUZZ_CHECK(!rows || (selectParses && (lines.size() <= 2 || filterParses)), qPrintable(select));
    return 0;
}
