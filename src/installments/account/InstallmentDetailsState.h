#pragma once

#include "core/RowMap.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/InstallmentPeriodCounts.h"
#include "installments/receive/ReceiveInstallmentFlow.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::installments {

// The details of one contract for its merchant: its payments and last payment, its photo and
// stored type, the type chooser's save and the values the edit dialog borrows.
class InstallmentDetailsState : public QObject
{
    Q_OBJECT
public:
    static QString typeSaveFailedMessage() { return QStringLiteral("حدث خطأ أثناء حفظ نوع القسط"); }

    InstallmentDetailsState(AppContext& context, RowMap row, QObject* parent = nullptr);

    AppContext& context() const { return m_context; }
    // The contract as the opener gave it, and as the store holds it once read again.
    const RowMap& row() const { return m_row; }
    // The payments in ascending order of their payment day.
    const RowList& payments() const { return m_payments; }
    bool paymentsLoading() const { return m_paymentsLoading; }
    bool extrasLoading() const { return m_extrasLoading; }
    const std::optional<QString>& itemImage() const { return m_itemImage; }
    void setItemImage(const std::optional<QString>& image);
    const QString& currentType() const { return m_currentType; }
    bool typeSaving() const { return m_typeSaving; }
    double totalPaid() const { return m_totalPaid; }
    const LastPayment& lastPayment() const { return m_last; }
    bool editSaving() const { return m_editSaving; }
    void setEditSaving(bool saving);
    PeriodCounts periodCounts() const { return installmentPeriodCounts(m_row, m_currentType); }
    // Shows `text` in the screen's snack bar (the edit dialog speaks through the screen).
    void tell(const QString& text, bool failure) { emit message(text, failure); }

    // Starts both loaders without waiting for either.
    void start();
    // false when no merchant is signed in, the read failed or the screen went (nothing changes).
    QCoro::Task<bool> loadContractPayments();
    QCoro::Task<> loadContractExtras();
    // Reads the contract again, so that the card and the next edit start from what is stored.
    QCoro::Task<> reloadContract();
    // The chooser's save: shown at once, undone when the store refuses it.
    QCoro::Task<> updateInstallmentType(QString type);
    // The receipt of the last payment, read fresh; none when the screen went meanwhile or the
    // payments could not be read again.
    QCoro::Task<std::optional<PaymentReceipt>> lastPaymentReceipt();

    // The store took a change of the contract from this screen (an edit or its type).
    void noteContractSaved() { emit contractSaved(); }

signals:
    void changed();
    // The contract as stored changed: a page that lists it reads it again.
    void contractSaved();
    // A message for the screen's snack bar; `failure` shows it on red.
    void message(const QString& text, bool failure);

private:
    AppContext& m_context;
    RowMap m_row;
    RowList m_payments;
    bool m_paymentsLoading = true;
    bool m_extrasLoading = true;
    std::optional<QString> m_itemImage;
    QString m_currentType;
    bool m_typeSaving = false;
    double m_totalPaid = 0;
    LastPayment m_last;
    bool m_editSaving = false;
};

// The columns a contract page reads of its contract (never the photo), with the customer's and
// the group's names.
QString contractPageColumns();

} // namespace velto::installments
