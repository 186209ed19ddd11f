/*
 * Supplies the column names, labels and select text that the customer screens share. The functions
 * keep no state apart from two tables that are built on first use and then stay unchanged, so call
 * order does not matter.
 */
#include "customers/CustomerRecord.h"

#include <QHash>

namespace velto::customers {

// The order carries meaning: the first six entries are the section counted by
// `kCustomerSectionFields`, so a column inserted among them moves that boundary. A new column also
// needs an entry in `customerFieldLabel`, or its raw name is shown.
const QStringList& personalFieldColumns()
{
    static const QStringList columns{
        QStringLiteral("cust_name"),    QStringLiteral("cust_phone"),       QStringLiteral("cust_age"),
        QStringLiteral("cust_address"), QStringLiteral("cust_card_number"), QStringLiteral("cust_note"),
        QStringLiteral("spon_name"),    QStringLiteral("spon_phone"),       QStringLiteral("spon_address"),
        QStringLiteral("spon_kinship"), QStringLiteral("spon_card_number"),
    };
    return columns;
}

QString customerFieldLabel(const QString& column)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("cust_name"), QStringLiteral("الاسم الثلاثي")},
        {QStringLiteral("cust_phone"), QStringLiteral("رقم الهاتف")},
        {QStringLiteral("cust_age"), QStringLiteral("العمر")},
        {QStringLiteral("cust_address"), QStringLiteral("العنوان")},
        {QStringLiteral("cust_card_number"), QStringLiteral("رقم البطاقة الشخصية")},
        {QStringLiteral("cust_note"), QStringLiteral("الملاحظات")},
        {QStringLiteral("spon_name"), QStringLiteral("اسم الكفيل")},
        {QStringLiteral("spon_phone"), QStringLiteral("هاتف الكفيل")},
        {QStringLiteral("spon_address"), QStringLiteral("عنوان الكفيل")},
        {QStringLiteral("spon_kinship"), QStringLiteral("صلة القرابة")},
        {QStringLiteral("spon_card_number"), QStringLiteral("رقم بطاقة الكفيل")},
    };
    return labels.value(column, column);
}

bool isNumericCustomerField(const QString& column)
{
    // Matched by substring: `cust_phone`, `spon_phone` and `cust_age` are numeric, while
    // `cust_card_number` stays text.
    return column.contains(QLatin1String("phone")) || column.contains(QLatin1String("age"));
}

QString attachmentSlotColumn(int slot)
{
    return QStringLiteral("image") + QString::number(slot);
}

QStringList attachmentSlotColumns()
{
    QStringList columns;
    // Slots count from 1, hence the inclusive bound.
    for (int slot = 1; slot <= kAttachmentSlots; ++slot)
        columns.append(attachmentSlotColumn(slot));
    return columns;
}

QString customerListColumns()
{
    // Written out apart from `personalFieldColumns()`, so a column added there must be added here
    // too before list rows carry it.
    return QStringLiteral(
        "id, cust_name, cust_phone, cust_age, cust_address, cust_card_number, cust_note, "
        "spon_name, spon_phone, spon_address, spon_kinship, spon_card_number, created_at, type");
}

} // namespace velto::customers
