// What the shared server and its devices send each other must come back as it went: a table
// request with every field, rows with their embeds, their value types and their key order, and
// a malformed body refused with the parse error rather than read as something else.

#include "backend/Wire.h"

#include "backend/ErrorCodes.h"

#include <QTest>

using namespace velto;

namespace {

// Builds one row that mixes the kinds of value the tests care about: text, integer, fraction,
// bool, null, a single embedded row and a list of embedded rows. With withGroup false the "groups"
// key stays but holds a null QVariant, so the key list is the same either way.
RowMap contractRow(int n, bool withGroup)
{
    // The quotes, the line break and the Arabic letters in the name all have to survive being
    // written as text and read again.
    RowMap customer{{"id", QStringLiteral("c%1").arg(n)}, {"name", QStringLiteral("زبون \"%1\"\n").arg(n)}};
    // The same key holds an integer in one payment and a fraction in the other, so a type settled
    // once for the whole column would fail the comparison. The second date is null.
    RowList payments{RowMap{{"amount_paid", qint64(250)}, {"paid_at", QStringLiteral("2026-12-16")}},
                     RowMap{{"amount_paid", 12.5}, {"paid_at", QVariant()}}};
    // The remaining amount is 2^53 + 1, which a double cannot hold: read through one it would
    // become 9007199254740992 and no longer match.
    RowMap row{
        {"id", QStringLiteral("i%1").arg(n)},
        {"remaining_amount", qint64(9'007'199'254'740'993)},
        {"interest_rate", 5.5},
        {"is_archived", false},
        {"customers", QVariant::fromValue(customer)},
        {"groups", withGroup ? QVariant::fromValue(RowMap{{"name", QStringLiteral("الأولى")}}) : QVariant()},
        {"payments", QVariant::fromValue(payments)}};
    return row;
}

// Two rows alike in every value, type and key order, embeds included.
void compareRows(const RowMap& got, const RowMap& want)
{
    // Comparing the key lists first settles both order and count, so valueAt(i) below is in range
    // for both rows. A failed QCOMPARE returns from this function only: the test is marked as
    // failed, but the caller carries on with its next row.
    QCOMPARE(got.keys(), want.keys());
    for (int i = 0; i < want.size(); ++i) {
        const QVariant& g = got.valueAt(i);
        const QVariant& w = want.valueAt(i);
        // The types are compared on their own because QVariant equality converts between numbers:
        // an integer 250 read back as the double 250.0 would still count as equal.
        QCOMPARE(g.metaType(), w.metaType());
        // Embeds are walked rather than compared as whole variants, so key order and value types
        // are checked at every depth.
        if (w.metaType() == QMetaType::fromType<RowMap>()) {
            compareRows(g.value<RowMap>(), w.value<RowMap>());
        } else if (w.metaType() == QMetaType::fromType<RowList>()) {
            const RowList gl = g.value<RowList>(), wl = w.value<RowList>();
            // The lengths must agree before the loop, which indexes both lists by the wanted
            // length.
            QCOMPARE(gl.size(), wl.size());
            for (qsizetype r = 0; r < wl.size(); ++r)
                compareRows(gl.at(r), wl.at(r));
        } else {
            QCOMPARE(g, w);
        }
    }
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is no test itself but
// fills the table for the slot of the same name without the ending, so the two must be renamed
// together.
class WireTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeBackAsTheyWent()
    {
        RowList rows;
        // Only row 1 lacks its group, so a null sits between two rows that do have the embed.
        for (int n = 0; n < 3; ++n)
            rows.append(contractRow(n, n != 1));
        // A row of another shape in the same answer, and embeds whose rows differ in shape.
        rows.append(
            RowMap{{"only", QStringLiteral("x")}, {"json", QVariantMap{{"a", qint64(1)}, {"b", 2.5}}}});
        RowMap mixed = contractRow(9, true);
        mixed.insert(
            QStringLiteral("payments"),
            QVariant::fromValue(RowList{RowMap{{"amount_paid", qint64(1)}}, RowMap{{"other", true}}}));
        rows.append(mixed);

        const auto back = wire::decodeRows(wire::encodeRows(rows));
        // error() is read only when the result is not ok, since the message may be built even when
        // the check passes.
        QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().toString()));
        QCOMPARE(back->size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            compareRows(back->at(i), rows.at(i));
    }

    // An answer written batch by batch reads as the whole list, also where a later batch has
    // embeds the first one lacked.
    void rowsWrittenInBatchesReadWhole()
    {
        // The null customer gives the first batch no sign that this key can hold an embedded row;
        // the second batch then brings one, followed by a null again.
        RowList first{RowMap{{"id", QStringLiteral("a")}, {"customers", QVariant()}}};
        RowList second{contractRow(1, true), RowMap{{"id", QStringLiteral("b")}, {"customers", QVariant()}}};
        wire::RowsWriter writer;
        QByteArray text = writer.write(first);
        // An empty batch in the middle must leave the joined text readable and add no row.
        text += writer.write({});
        text += writer.write(second);
        // The text is decoded only after the pieces are joined in the order they were written,
        // with finish() last.
        text += writer.finish();
        const auto back = wire::decodeRows(text);
        QVERIFY2(back.ok(), text.constData());
        const RowList all = first + second;
        QCOMPARE(back->size(), all.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            compareRows(back->at(i), all.at(i));

        // A writer that was never given a batch must still finish as a readable, empty list.
        wire::RowsWriter none;
        const QByteArray empty = none.finish();
        QCOMPARE(wire::decodeRows(empty)->size(), 0);
    }

    void noRowsAndEmptyEmbeds()
    {
        QCOMPARE(wire::decodeRows(wire::encodeRows({}))->size(), 0);
        // An empty list of embeds must come back as an empty RowList, not as null; the type check
        // in compareRows tells them apart.
        const RowList rows{RowMap{{"id", QStringLiteral("a")}, {"payments", QVariant::fromValue(RowList{})}}};
        const auto back = wire::decodeRows(wire::encodeRows(rows));
        QVERIFY(back.ok());
        compareRows(back->first(), rows.first());
    }

    void aQueryComesBackWithEveryField()
    {
        Query q;
        q.table = QStringLiteral("installments");
        q.kind = QueryKind::Upsert;
        q.columns = QStringLiteral("*, customers(name)");
        q.returning = true;
        // The filters pair operators with different kinds of value: text, integer, fraction, null,
        // bool and list. The "b,c" entry must stay one element, so a list joined on commas would
        // come back with three entries instead of two.
        q.filters = {Filter{"user_id", FilterOp::Eq, QStringLiteral("u1")},
                     Filter{"remaining_amount", FilterOp::Gt, qint64(0)},
                     Filter{"rate", FilterOp::Lte, 2.5},
                     Filter{"deleted_at", FilterOp::Is, QVariant()},
                     Filter{"is_archived", FilterOp::Is, false},
                     Filter{"id", FilterOp::In, QVariantList{QStringLiteral("a"), QStringLiteral("b,c")}},
                     Filter{"name", FilterOp::ILike, QStringLiteral("%أحمد%")},
                     Filter{"debt_pages", FilterOp::Or, QStringLiteral("a.eq.1,b.is.null")}};
        q.order = {OrderBy{"due_date", SortOrder::Desc, Nulls::Last},
                   OrderBy{"id", SortOrder::Asc, Nulls::Default}};
        q.offset = 2000;
        q.limit = 1000;
        q.rows = {RowMap{{"id", QStringLiteral("x")},
                         {"amount", qint64(5)},
                         {"meta", QVariant::fromValue(RowMap{{"k", true}})}}};
        q.onConflict = QStringLiteral("id");
        q.ignoreDuplicates = true;
        q.headers.insert(QStringLiteral("Prefer"), QStringLiteral("count=exact"));

        // The table name is handed to the decoder separately from the encoded body.
        const auto back = wire::decodeQuery(q.table, wire::encodeQuery(q));
        QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().toString()));
        QCOMPARE(back->kind, q.kind);
        QCOMPARE(back->columns, q.columns);
        QCOMPARE(back->returning, true);
        QCOMPARE(back->filters.size(), q.filters.size());
        for (qsizetype i = 0; i < q.filters.size(); ++i) {
            QCOMPARE(back->filters.at(i).column, q.filters.at(i).column);
            QCOMPARE(back->filters.at(i).op, q.filters.at(i).op);
            QCOMPARE(back->filters.at(i).value.metaType(), q.filters.at(i).value.metaType());
            QCOMPARE(back->filters.at(i).value, q.filters.at(i).value);
        }
        QCOMPARE(back->order.size(), 2);
        QCOMPARE(back->order.at(0).nulls, Nulls::Last);
        QCOMPARE(back->order.at(0).direction, SortOrder::Desc);
        QCOMPARE(back->offset, q.offset);
        QCOMPARE(back->limit, q.limit);
        compareRows(back->rows.first(), q.rows.first());
        QCOMPARE(back->onConflict, q.onConflict);
        QCOMPARE(back->ignoreDuplicates, true);
        QCOMPARE(back->headers, q.headers);

        // An update carries its data in values rather than rows, and this one leaves offset and
        // limit alone, so both must still read as unset.
        Query update;
        update.kind = QueryKind::Update;
        update.values = RowMap{{"notes", QStringLiteral("ملاحظة")}, {"amount", 0.5}};
        const auto updated = wire::decodeQuery(QStringLiteral("t"), wire::encodeQuery(update));
        QVERIFY(updated.ok());
        compareRows(updated->values, update.values);
        QVERIFY(!updated->limit && !updated->offset);
    }

    void malformedBodiesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << QByteArray("SELECT * FROM payments");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("no kind") << QByteArray("{}");
        QTest::newRow("unknown kind") << QByteArray(R"({"kind":"truncate"})");
        QTest::newRow("unknown operator")
            << QByteArray(R"({"kind":"select","filters":[{"column":"a","op":"~","value":1}]})");
        QTest::newRow("filter without column")
            << QByteArray(R"({"kind":"select","filters":[{"op":"eq","value":1}]})");
        // The raw string needs the x delimiter because the text itself contains a closing
        // parenthesis followed by a quote, which would end a plain R"( literal early.
        QTest::newRow("in without a list")
            << QByteArray(R"x({"kind":"select","filters":[{"column":"a","op":"in","value":"(1,2)"}]})x");
        QTest::newRow("eq with an object")
            << QByteArray(R"({"kind":"select","filters":[{"column":"a","op":"eq","value":{"x":1}}]})");
        QTest::newRow("or with a number")
            << QByteArray(R"({"kind":"select","filters":[{"column":"","op":"or","value":1}]})");
        // Must be refused, not cut down to 1.
        QTest::newRow("fractional offset") << QByteArray(R"({"kind":"select","offset":1.5})");
        // A reader that took the leading digits would accept this as 10.
        QTest::newRow("text limit") << QByteArray(R"({"kind":"select","limit":"10; DROP TABLE payments"})");
        QTest::newRow("insert without rows") << QByteArray(R"({"kind":"insert"})");
        // Two names are listed under "c", but the only row holds one value.
        QTest::newRow("rows of another length")
            << QByteArray(R"({"kind":"insert","rows":{"c":["a","b"],"e":{},"r":[[1]]}})");
        // The embed is keyed "5" while "c" has a single entry, so the only position it could name
        // is 0.
        QTest::newRow("embed of no column") << QByteArray(
            R"({"kind":"insert","rows":{"c":["a"],"e":{"5":{"one":true,"c":[],"e":{}}},"r":[[1]]}})");
        // The values of an update use the same layout as rows, but only one row makes sense there.
        QTest::newRow("update of two rows")
            << QByteArray(R"({"kind":"update","values":{"c":["a"],"e":{},"r":[[1],[2]]}})");
        QTest::newRow("unknown nulls")
            << QByteArray(R"({"kind":"select","order":[{"column":"a","nulls":"middle"}]})");
    }
    void malformedBodiesAreRefused()
    {
        // Runs once for each row of the table above. The code is checked as well, so a body
        // refused for some other reason fails the test.
        QFETCH(QByteArray, body);
        const auto q = wire::decodeQuery(QStringLiteral("payments"), body);
        QVERIFY(!q.ok());
        QCOMPARE(q.error().code, QString(errc::ParseError));
    }

    void deepNestingIsRefusedNotFollowed()
    {
        QByteArray rows = R"({"c":["a"],"e":{},"r":[1]})";
        for (int i = 0; i < 200; ++i)
            rows = R"({"c":["a"],"e":{"0":{"one":false,"c":["a"],"e":{}}},"r":[[[)" + rows + "]]]}";
        QVERIFY(!wire::decodeRows(rows).ok());
    }

    void valuesArgumentsAndErrors()
    {
        const QVariantMap reply{{"success", true},
                                {"payment_id", QStringLiteral("p1")},
                                {"remaining", qint64(750)},
                                {"rate", 0.25},
                                {"list", QVariantList{qint64(1), QStringLiteral("b")}}};
        const auto value = wire::decodeValue(wire::encodeValue(reply));
        QVERIFY(value.ok());
        QCOMPARE(value->toMap(), reply);
        // The map comparison above would also accept 750 as a double, so the integer type is
        // checked by itself.
        QCOMPARE(value->toMap().value("remaining").metaType().id(), QMetaType::LongLong);
        QVERIFY(wire::decodeValue(wire::encodeValue(QVariant()))->isNull());
        QCOMPARE(wire::decodeValue(wire::encodeValue(QStringLiteral("نص")))->toString(),
                 QStringLiteral("نص"));

        // A null QString equals an empty one, so the notes may come back as either.
        const QVariantMap args{
            {"p_amount_paid", qint64(500)}, {"p_notes", QString()}, {"p_date", QStringLiteral("2026-12-16")}};
        QCOMPARE(*wire::decodeArguments(wire::encodeArguments(args)), args);
        // Valid JSON is not enough: arguments go by name, so a list is refused.
        QVERIFY(!wire::decodeArguments("[1,2]").ok());

        const Error e =
            Error::of(errc::UniqueViolation, QStringLiteral("duplicate key"), QStringLiteral("Key (id)"));
        QCOMPARE(wire::decodeError(409, wire::encodeError(e)), e);
        // These bodies hold no encoded error, so the code comes from the HTTP status: 401 has a
        // named code, while 502 becomes its own number as text.
        QCOMPARE(wire::decodeError(401, "<html>").code, QString(errc::Unauthorized));
        QCOMPARE(wire::decodeError(502, "").code, QStringLiteral("502"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(WireTest)
#include "WireTest.moc"
