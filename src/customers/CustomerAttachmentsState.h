#pragma once

#include "common/Notice.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// The attachment photos of one account for the viewer: the account's name and the filled slots'
// base64 texts, gaps closed, slot 1 first.
class CustomerAttachmentsState : public QObject
{
    Q_OBJECT
public:
    CustomerAttachmentsState(AppContext& context, QString customerId, QString merchantId,
                             QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QString& customerName() const { return m_customerName; }
    const QStringList& images() const { return m_images; }

    // Reads the account's name and its nine slots (only the merchant's own account answers).
    QCoro::Task<> loadCustomerAttachments();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    QString m_customerId;
    QString m_merchantId;
    bool m_loading = true;
    QString m_customerName;
    QStringList m_images;
};

} // namespace velto::customers
