#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace velto::customers {

// What both customer forms hold while the merchant types: the eleven personal fields by column,
// the account type and the photos picked so far (file paths, in the order they were added).
class CustomerFormFields
{
public:
    QString field(const QString& column) const { return m_fields.value(column); }
    // A name typed after a refused save takes its message away.
    void setField(const QString& column, const QString& text);

    const QString& accountType() const { return m_accountType; }
    void setAccountType(const QString& type) { m_accountType = type; }

    const QStringList& attachments() const { return m_attachments; }
    void setAttachments(const QStringList& files) { m_attachments = files; }
    bool attachmentsAdded() const { return !m_attachments.isEmpty(); }

    // The message under the name field since the last save press; empty when the name passed.
    const QString& nameError() const { return m_nameError; }
    // The name check, as a save press runs it: the text as typed must not be empty (a name of
    // spaces passes and is stored empty).
    bool checkName();

    // The eleven fields trimmed ("" for a blank one, never null) and the account type.
    RowMap personalRow() const;

    // Fills the fields and the type from a stored record; a null column becomes "".
    void fillFrom(const RowMap& record);

private:
    QHash<QString, QString> m_fields;
    QString m_accountType;
    QStringList m_attachments;
    QString m_nameError;
};

// A failed store request as an Arabic text for the merchant: the connection and the access
// refusals by their meaning, anything else as a general failure. The store's own words are English
// and go to the diagnostics only.
QString storeErrorText(const Error& error);

} // namespace velto::customers
