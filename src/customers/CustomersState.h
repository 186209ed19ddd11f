#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// The kind of account the list shows.
enum class IdentityKind
{
    Customer,
    Supplier
};

// The stored `type` label of a kind.
QString accountKindLabel(IdentityKind kind);

// A row passes the name search when it has no name, or when its name contains `search` exactly as
// typed (letter case, spaces and all); the empty search passes every row.
bool passesNameSearch(const RowMap& row, const QString& search);

// A name of at most 20 characters whole, a longer one as its first 20 and "..."; no name is "".
QString shortCustomerName(const QVariant& name);

// The merchant's accounts of one kind, searched by name, with both kinds counted and the number of
// contracts of each account; the deletion of an account.
class CustomersState : public QObject
{
    Q_OBJECT
public:
    // Asks the merchant whether to delete; true for yes.
    using Confirm = std::function<QCoro::Task<bool>()>;

    explicit CustomersState(AppContext& context, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    IdentityKind kind() const { return m_kind; }
    QString searchText() const { return m_search; }
    const RowList& shownRows() const { return m_shown; }
    int customerCount() const { return m_customerCount; }
    int supplierCount() const { return m_supplierCount; }
    // The contracts of the account `customerId`; 0 for one without.
    int installmentCount(const QString& customerId) const { return m_installments.value(customerId); }

    // "إدارة العملاء" or "إدارة الموردين".
    QString title() const;
    // "لا يوجد عملاء" or "لا يوجد موردين".
    QString emptyText() const;
    QString customerChipText() const;
    QString supplierChipText() const;

    // Reads the contract counts and then every account of the merchant, and shows those of the
    // current kind that pass the search. Loads may overlap; the last to end decides.
    QCoro::Task<> load();
    // Each change starts a load.
    void setSearchText(const QString& text);
    // A load only when the kind changes.
    void selectType(IdentityKind kind);

    // Refuses an account with contracts; otherwise asks `confirm` and on yes deletes the row of
    // the signed-in merchant and takes it out of the shown rows and out of its kind's count.
    QCoro::Task<> deleteCustomer(RowMap row, int installmentCount);
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // The attachments of one account open one at a time: gives the merchant's id and marks them
    // open, or nothing while they are open (or without a signed-in merchant).
    std::optional<QString> beginAttachments();
    void endAttachments() { m_attachmentsOpen = false; }
    bool attachmentsOpen() const { return m_attachmentsOpen; }

signals:
    void changed();
    void notice(const velto::Notice& notice);

private:
    QCoro::Task<> explainRefusedDeletion(QString customerId, QString userId);

    AppContext& m_context;
    bool m_loading = true;
    IdentityKind m_kind = IdentityKind::Customer;
    QString m_search;
    RowList m_shown;
    int m_customerCount = 0;
    int m_supplierCount = 0;
    QHash<QString, int> m_installments;
    bool m_attachmentsOpen = false;
    Confirm m_confirm;
};

} // namespace velto::customers
