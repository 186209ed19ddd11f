#pragma once

#include "common/Notice.h"
#include "customers/CustomerFormFields.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// The edit screen of one record: loads it into the form (its photos as temporary files), and
// writes the fields, the type and, when the photos were changed, all nine slots back.
//
// A record that could not be loaded is never saved: its empty fields would overwrite what is
// stored. The temporary copies of the photos are removed when the state goes.
class CustomerEditState : public QObject
{
    Q_OBJECT
public:
    CustomerEditState(AppContext& context, QString customerId, QObject* parent = nullptr);
    ~CustomerEditState() override;

    const CustomerFormFields& fields() const { return m_fields; }
    void setField(const QString& column, const QString& text);
    void setAccountType(const QString& type);
    // A list the attachments sheet reported: it replaces the one held and marks the photos changed.
    void setAttachments(const QStringList& files);
    bool attachmentsAdded() const { return m_fields.attachmentsAdded(); }
    bool attachmentsChanged() const { return m_attachmentsChanged; }

    bool loading() const { return m_loading; }
    // The record could not be loaded: the form shows the message and refuses to save.
    bool loadFailed() const { return m_loadFailed; }
    bool saving() const { return m_saving; }
    bool canSave() const { return !m_loading && !m_loadFailed && !m_saving; }

    QCoro::Task<> loadCustomerForEdit();
    // True once the record was updated (the screen then closes with true).
    QCoro::Task<bool> updateCustomer();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    void closeRequested();

private:
    void failLoad(const Error& error);
    void removeTemporaryFiles();

    AppContext& m_context;
    QString m_customerId;
    CustomerFormFields m_fields;
    // The copies of the stored photos this screen wrote; the files the merchant picks are theirs.
    QStringList m_temporaryFiles;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_saving = false;
    bool m_attachmentsChanged = false;
};

} // namespace velto::customers
