#pragma once

#include "common/Notice.h"
#include "customers/CustomerFormFields.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto {
struct AppContext;
}

namespace velto::customers {

class ContactPicking;

// The new-account form: the fields, the account type ("حساب عميل" at the start), the photos picked
// and the save that inserts the record.
class CustomerFormState : public QObject
{
    Q_OBJECT
public:
    explicit CustomerFormState(AppContext& context, QObject* parent = nullptr);

    const CustomerFormFields& fields() const { return m_fields; }
    void setField(const QString& column, const QString& text);
    void setAccountType(const QString& type);
    // Every list the attachments sheet reports replaces the one held.
    void setAttachments(const QStringList& files);
    bool attachmentsAdded() const { return m_fields.attachmentsAdded(); }
    bool saving() const { return m_saving; }

    // The phone from the contacts; what it picks lands in `cust_phone`.
    ContactPicking* contacts() const { return m_contacts; }

    // Checks the name, converts the photos and inserts the record; true once stored (the page then
    // closes). A failure keeps everything for another press.
    QCoro::Task<bool> saveNewCustomer();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    void closeRequested();

private:
    AppContext& m_context;
    CustomerFormFields m_fields;
    bool m_saving = false;
    ContactPicking* m_contacts;
};

} // namespace velto::customers
