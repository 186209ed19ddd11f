/*
 * Keeps the values of a customer form and converts them to and from a store row; it sends nothing
 * itself. The name error is part of that state: checkName() sets or clears it, setField() can
 * clear it, and fillFrom() leaves it as it is.
 */
#include "customers/CustomerFormFields.h"

#include "backend/ErrorCodes.h"
#include "customers/CustomerRecord.h"

namespace velto::customers {

namespace {
// A blank field is written as empty text: a null QString would reach the store as null.
QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

void CustomerFormFields::setField(const QString& column, const QString& text)
{
    m_fields.insert(column, text);
    // Emptying the name keeps the message, since the name is still missing.
    if (column == QLatin1String("cust_name") && !text.isEmpty())
        m_nameError.clear();
}

bool CustomerFormFields::checkName()
{
    m_nameError =
        field(QStringLiteral("cust_name")).isEmpty() ? QStringLiteral("الرجاء إدخال الاسم") : QString();
    return m_nameError.isEmpty();
}

RowMap CustomerFormFields::personalRow() const
{
    RowMap row;
    for (const QString& column : personalFieldColumns())
        row.insert(column, nonNull(field(column).trimmed()));
    row.insert(QStringLiteral("type"), nonNull(m_accountType));
    return row;
}

void CustomerFormFields::fillFrom(const RowMap& record)
{
    // The attachments are not touched here; the caller sets them separately.
    for (const QString& column : personalFieldColumns())
        m_fields.insert(column, record.text(column));
    m_accountType = record.text(QStringLiteral("type"));
}

QString storeErrorText(const Error& error)
{
    // Each branch returns a non-empty text; CustomerEditState::updateCustomer relies on that to
    // recognise a failure.
    if (error.code == errc::Network)
        return QStringLiteral("لا يوجد اتصال بالإنترنت");
    if (error.code == errc::Unauthorized)
        return QStringLiteral("المستخدم غير مسجل دخول");
    if (error.code == errc::PermissionDenied)
        return QStringLiteral("لا تملك صلاحية على هذا الحساب");
    return QStringLiteral("تعذر إتمام العملية، يرجى المحاولة مرة أخرى");
}

} // namespace velto::customers
