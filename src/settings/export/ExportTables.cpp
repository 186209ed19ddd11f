/*
 * Turns the rows of a table fetched from the store into the rows, column order and title row of an
 * export file. The steps build on one another: exportSelect names what to fetch, ExportShape drops
 * ids and lifts names out of the embeds, orderExportColumns arranges the keys of the reshaped
 * rows, and exportHeaderTitles translates those keys. They share nothing but column names compared
 * as plain text, so a name changed in one place must be changed in the select text, the dropped
 * sets, the embed lookups and the titles together.
 */
#include "settings/export/ExportTables.h"

#include <QHash>
#include <QSet>

namespace velto::settings {

namespace {

// Names of columns this code can add to a row. Two of them double as keys of fetched data:
// group_name is read inside the groups embed, and item_type inside the installments embed of a
// payment, while a contract row has item_type as a column of its own.
const QString customerName = QStringLiteral("customer_name");
const QString groupName = QStringLiteral("group_name");
const QString itemType = QStringLiteral("item_type");
const QString delegateName = QStringLiteral("delegate_name");

// The columns a table's file leaves out: ids and the embeds whose names became columns.
const QSet<QString>& droppedColumns(ExportTable table)
{
    static const QSet<QString> customers{QStringLiteral("id"), QStringLiteral("user_id")};
    // customer_id is asked for in exportSelect but left out of the file. The two embeds go as
    // well, since a nested row has no single cell to stand in.
    static const QSet<QString> installments{QStringLiteral("customer_id"), QStringLiteral("customers"),
                                            QStringLiteral("groups"), QStringLiteral("user_id"),
                                            QStringLiteral("id")};
    static const QSet<QString> payments{
        QStringLiteral("customer_id"), QStringLiteral("installment_id"), QStringLiteral("group_id"),
        QStringLiteral("delegate_id"), QStringLiteral("customers"),      QStringLiteral("installments"),
        QStringLiteral("delegates"),   QStringLiteral("user_id"),        QStringLiteral("id")};
    // Without a default case, a compiler that checks enum switches can point at a newly added
    // table. Payments leaves the switch and takes the final return, so each path gives back a set.
    switch (table) {
    case ExportTable::Customers:
        return customers;
    case ExportTable::Installments:
        return installments;
    case ExportTable::Payments:
        break;
    }
    return payments;
}

// A name taken out of the row's embeds; empty text when the embed or the name is missing.
QString embeddedName(ExportTable table, const QString& column, const RowMap& row)
{
    // The customer embed sits directly in contract rows and payment rows alike, so this test can
    // come before the table is looked at.
    if (column == customerName)
        return row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    // learn marks only the customer and group names of a contract row as embedded, and the
    // customer name is already handled, so what remains here is the group.
    if (table == ExportTable::Installments)
        return row.embedded(QStringLiteral("groups")).text(groupName);
    // A payment knows its item and group only through its contract. The group is therefore two
    // embeds down, installments and then groups, nested the same way as in exportSelect.
    const RowMap contract = row.embedded(QStringLiteral("installments"));
    if (column == itemType)
        return contract.text(itemType);
    if (column == groupName)
        return contract.embedded(QStringLiteral("groups")).text(groupName);
    // The last of the four payment names, delegate_name, is what remains; its text is stored as
    // username. A new embedded name needs its own test above, or it would be filled with the
    // delegate.
    return row.embedded(QStringLiteral("delegates")).text(QStringLiteral("username"));
}

// Builds a new hash at each call, which suits its one use per title row. Keys that the shape
// drops, such as id, also have titles here; they matter only if a caller puts such a key in its
// column list.
QHash<QString, QString> titlesOf(ExportTable table)
{
    switch (table) {
    case ExportTable::Customers: {
        QHash<QString, QString> titles{
            {QStringLiteral("cust_name"), QStringLiteral("اسم العميل")},
            {QStringLiteral("cust_phone"), QStringLiteral("هاتف العميل")},
            {QStringLiteral("cust_age"), QStringLiteral("العمر")},
            {QStringLiteral("cust_address"), QStringLiteral("العنوان")},
            {QStringLiteral("cust_card_number"), QStringLiteral("رقم البطاقة")},
            {QStringLiteral("cust_note"), QStringLiteral("ملاحظة")},
            {QStringLiteral("spon_name"), QStringLiteral("اسم الكفيل")},
            {QStringLiteral("spon_phone"), QStringLiteral("هاتف الكفيل")},
            {QStringLiteral("spon_address"), QStringLiteral("عنوان الكفيل")},
            {QStringLiteral("spon_kinship"), QStringLiteral("صلة القرابة")},
            {QStringLiteral("spon_card_number"), QStringLiteral("بطاقة الكفيل")},
            {QStringLiteral("bigner_balance"), QStringLiteral("الرصيد الافتتاحي")},
            {QStringLiteral("user_id"), QStringLiteral("المستخدم")},
            {QStringLiteral("created_at"), QStringLiteral("تاريخ الإنشاء")},
            {QStringLiteral("type"), QStringLiteral("النوع")},
            {QStringLiteral("id"), QStringLiteral("المعرّف")},
        };
        // Covers image1 to image9, the same nine picture columns that exportSelect asks for; i = 3
        // gives the key image3 and a title ending in 3.
        for (int i = 1; i <= 9; ++i)
            titles.insert(QStringLiteral("image%1").arg(i), QStringLiteral("صورة %1").arg(i));
        return titles;
    }
    case ExportTable::Installments:
        return {
            {QStringLiteral("sponsor_name"), QStringLiteral("اسم الكفيل")},
            {QStringLiteral("group_id"), QStringLiteral("المجموعة (ID)")},
            {groupName, QStringLiteral("المجموعة")},
            {itemType, QStringLiteral("الصنف")},
            {QStringLiteral("notes"), QStringLiteral("ملاحظات")},
            {QStringLiteral("image_base64"), QStringLiteral("الصورة (Base64)")},
            {QStringLiteral("sale_price"), QStringLiteral("سعر البيع")},
            {QStringLiteral("monthly_payment"), QStringLiteral("القسط الشهري")},
            {QStringLiteral("remaining_amount"), QStringLiteral("المبلغ المتبقي")},
            {QStringLiteral("start_date"), QStringLiteral("تاريخ البدء")},
            {QStringLiteral("due_date"), QStringLiteral("تاريخ الاستحقاق")},
            {QStringLiteral("created_at"), QStringLiteral("تاريخ الإنشاء")},
            {QStringLiteral("customer_id"), QStringLiteral("العميل (ID)")},
            {customerName, QStringLiteral("اسم العميل")},
            {QStringLiteral("interest_rate"), QStringLiteral("نسبة الفائدة")},
            {QStringLiteral("total_with_interest"), QStringLiteral("المجموع مع الفائدة")},
        };
    case ExportTable::Payments:
        break;
    }
    return {
        {QStringLiteral("id"), QStringLiteral("المعرّف")},
        {QStringLiteral("installment_id"), QStringLiteral("القسط")},
        {QStringLiteral("payment_date"), QStringLiteral("تاريخ الدفع")},
        {QStringLiteral("amount_paid"), QStringLiteral("المبلغ المُسدّد")},
        {QStringLiteral("notes"), QStringLiteral("ملاحظات")},
        {QStringLiteral("user_id"), QStringLiteral("المستخدم")},
        {QStringLiteral("created_at"), QStringLiteral("تاريخ الإنشاء")},
        {QStringLiteral("group_id"), QStringLiteral("المجموعة")},
        {QStringLiteral("delegate_id"), QStringLiteral("المندوب")},
        {QStringLiteral("customer_id"), QStringLiteral("العميل")},
        {customerName, QStringLiteral("اسم العميل")},
        {itemType, QStringLiteral("الصنف")},
        {groupName, QStringLiteral("المجموعة")},
        {delegateName, QStringLiteral("اسم المندوب")},
    };
}

} // namespace

QString exportTableName(ExportTable table)
{
    switch (table) {
    case ExportTable::Customers:
        return QStringLiteral("customers");
    case ExportTable::Installments:
        return QStringLiteral("installments");
    case ExportTable::Payments:
        break;
    }
    return QStringLiteral("payments");
}

QString exportSelect(ExportTable table)
{
    switch (table) {
    case ExportTable::Customers:
        return QStringLiteral(
            "cust_name,cust_phone,cust_age,cust_address,cust_card_number,cust_note,spon_name,"
            "spon_phone,spon_address,spon_kinship,spon_card_number,bigner_balance,created_at,"
            "type,image1,image2,image3,image4,image5,image6,image7,image8,image9");
    case ExportTable::Installments:
        // The names inside the parentheses are what embeddedName later reads from each embed, so
        // cust_name and group_name have to be spelled alike in both places.
        return QStringLiteral(
            "customers(cust_name),groups!installments_group_id_fkey(group_name),sponsor_name,"
            "item_type,notes,image_base64,sale_price,monthly_payment,remaining_amount,start_date,"
            "due_date,created_at,customer_id,interest_rate,total_with_interest");
    case ExportTable::Payments:
        break;
    }
    return QStringLiteral("payment_date,amount_paid,notes,created_at,customers(cust_name),"
                          "installments(item_type,groups!installments_group_id_fkey(group_name)),"
                          "delegates:delegate_id(username)");
}

// Works out the layout for one set of columns as two parallel lists: names[i] is the title key of
// result column i and m_sources[i] says where its value comes from. A contract row with customers,
// groups, sponsor_name and item_type gives the names sponsor_name, item_type, customer_name,
// group_name and the sources 2, 3, -1, -1.
void ExportShape::learn(const RowMap& row)
{
    // Holding a shared pointer keeps this column object alive, so its address cannot be reused by
    // another set and the pointer comparison in reshape stays reliable.
    m_from = row.columns();
    const QSet<QString>& dropped = droppedColumns(m_table);
    QStringList names;
    m_sources.clear();
    // The payment names are entered before the fetched columns, which puts them first in the row.
    // A fetched column with one of these names is then skipped below as a duplicate, so the
    // embedded value wins.
    if (m_table == ExportTable::Payments) {
        names << customerName << itemType << groupName << delegateName;
        m_sources << -1 << -1 << -1 << -1;
    }
    for (int i = 0; i < row.size(); ++i) {
        const QString& key = row.keyAt(i);
        // Skipping a column leaves a gap in the source indexes but none in the result, which is
        // why the index i is stored and not the position in names.
        if (dropped.contains(key) || names.contains(key))
            continue;
        names.append(key);
        m_sources.append(i);
    }
    // A contract row gets its two embedded names at the end. If the row already has such a column,
    // it keeps its place and only its source changes to -1, so no name appears twice.
    if (m_table == ExportTable::Installments) {
        for (const QString& name : {customerName, groupName}) {
            if (const int at = int(names.indexOf(name)); at >= 0) {
                m_sources[at] = -1;
            } else {
                names.append(name);
                m_sources.append(-1);
            }
        }
    }
    // Made once per layout and shared by the rows reshaped with it, so those rows carry only their
    // values. names is moved away here and must not be read afterwards.
    m_to = std::make_shared<const RowColumns>(std::move(names));
}

RowMap ExportShape::reshape(const RowMap& row)
{
    // The first call has no layout yet. After that the column objects are compared by address, not
    // by content: a row with equal names in a different object costs another learn but gives the
    // same result.
    if (!m_to || row.columns() != m_from)
        learn(row);
    QList<QVariant> values;
    values.reserve(m_sources.size());
    const QStringList& names = m_to->names();
    for (int i = 0; i < m_sources.size(); ++i) {
        const int source = m_sources.at(i);
        // Embedded names are looked up again for each row, since only the layout is remembered and
        // the values differ from row to row.
        values.append(source >= 0 ? row.valueAt(source) : QVariant(embeddedName(m_table, names.at(i), row)));
    }
    return RowMap(m_to, std::move(values));
}

// This and the two functions below build a shape for a single row, so the layout is learned at
// each call. For many rows, keep one ExportShape and call reshape on it.
RowMap dropExportIds(const RowMap& row)
{
    return ExportShape(ExportTable::Customers).reshape(row);
}

RowMap flattenInstallmentExportRow(const RowMap& row)
{
    return ExportShape(ExportTable::Installments).reshape(row);
}

RowMap flattenPaymentExportRow(const RowMap& row)
{
    return ExportShape(ExportTable::Payments).reshape(row);
}

QStringList orderExportColumns(const RowList& rows)
{
    // first() below needs at least one row.
    if (rows.isEmpty())
        return {};
    static const QStringList last{QStringLiteral("id"),          QStringLiteral("user_id"),
                                  QStringLiteral("customer_id"), QStringLiteral("installment_id"),
                                  QStringLiteral("group_id"),    QStringLiteral("created_at")};
    // Only the first row decides the columns; a key that appears only in a later row gets none.
    const QStringList keys = rows.first().keys();
    QStringList columns;
    // Walking the fixed list rather than the row's keys gives the same order whatever order the
    // keys have. The loop over last does the same for the closing columns.
    for (const QString& first : {customerName, groupName})
        if (keys.contains(first))
            columns.append(first);
    // Takes whatever neither of the other loops handles, so each key lands in the result once. A
    // payment row with customer_name, item_type, group_name, created_at and notes comes out as
    // customer_name, group_name, item_type, notes, created_at.
    for (const QString& key : keys)
        if (key != customerName && key != groupName && !last.contains(key))
            columns.append(key);
    for (const QString& key : last)
        if (keys.contains(key))
            columns.append(key);
    return columns;
}

QStringList exportHeaderTitles(ExportTable table, const QStringList& columns)
{
    const QHash<QString, QString> titles = titlesOf(table);
    QStringList row;
    row.reserve(columns.size());
    // One title is added per column in the order given, so the title row lines up with the values
    // below it as long as both use the same column list.
    for (const QString& column : columns)
        row.append(titles.value(column, column));
    return row;
}

} // namespace velto::settings
