#pragma once

#include "common/RequestKey.h"
#include "core/RowMap.h"
#include "installments/InstallmentsViewKind.h"
#include "installments/contracts/InstallmentSave.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::installments {

class InstallmentsWindowState;
class PriceCalculator;

// The new-contract form of the installments window: what was typed, kept between openings while
// the window lives, the price calculator, the pickers' data and the save.
class NewInvoiceFormState : public QObject
{
    Q_OBJECT
public:
    NewInvoiceFormState(AppContext& context, InstallmentsWindowState& window, QObject* parent = nullptr);

    AppContext& context() const { return m_context; }
    // The view of the window the form belongs to (its date picker's language follows it).
    InstallmentsViewKind viewKind() const;

    // --- the first step
    const QString& customerName() const { return m_customerName; }
    const std::optional<QString>& selectedCustomerId() const { return m_customerId; }
    const QString& guarantor() const { return m_guarantor; }
    void setGuarantor(const QString& text);
    const std::optional<QString>& selectedGroupName() const { return m_groupName; }
    // The chosen group's name, or "بدون مجموعة".
    QString groupFieldText() const;
    const QString& item() const { return m_item; }
    void setItem(const QString& text);
    const QString& notes() const { return m_notes; }
    void setNotes(const QString& text);
    // The picked photo's file; the photo sheet's every result replaces it, none included.
    const std::optional<QString>& pickedItemImage() const { return m_image; }
    void setPickedItemImage(const std::optional<QString>& path);

    // --- the second step
    // "daily", "weekly" or "monthly"; nothing is chosen at first.
    const std::optional<QString>& installmentType() const { return m_type; }
    void chooseInstallmentType(const QString& type);
    // The periodic payment's label for the chosen type.
    QString periodicLabel() const;
    PriceCalculator& calculator() const { return *m_calculator; }
    const QString& periodicText() const { return m_periodic; }
    // A typed change of the periodic payment: kept, then held at the sale price (capPeriodicPayment).
    void setPeriodicText(const QString& text);
    // After the current frame, the periodic payment is replaced by the cap when `text` is above it.
    void capPeriodicPayment(const QString& text);
    const std::optional<QDateTime>& startDate() const { return m_startDate; }
    const std::optional<QDateTime>& dueDate() const { return m_dueDate; }
    // A day picked in the date picker, at midnight.
    void pickStartDate(const QDate& day);
    void pickDueDate(const QDate& day);

    // --- flags
    // A customer and a non-blank item: the main button may be pressed.
    bool invoiceFormReady() const { return m_ready; }
    bool isSaving() const { return m_saving; }
    bool customersLoading() const { return m_customersLoading; }

    // --- the pickers
    const RowList& pickerCustomers() const { return m_pickerCustomers; }
    const RowList& filteredPickerCustomers() const { return m_filteredCustomers; }
    const QString& pickerSearch() const { return m_pickerSearch; }
    void setPickerSearch(const QString& text);
    // The customer has at least one contract of this merchant (finished ones count).
    bool customerHasContracts(const QString& customerId) const;
    void chooseCustomer(const RowMap& row);
    const QStringList& groupNames() const;
    // A group name, or nothing for "بدون مجموعة".
    void chooseGroup(const std::optional<QString>& name);

    // --- opening and saving
    // The opening sequence of the add button: the picker's customers while there are none, then
    // both dates set to now.
    QCoro::Task<> prepareOpening();
    // Every customer of the merchant, newest first; a failure keeps the lists as they were.
    QCoro::Task<> loadPickerCustomers();
    // The form as it stands now.
    InvoiceDraft draft() const;
    // One save at a time; nothing when a save is already running or the form went away meanwhile.
    QCoro::Task<std::optional<InstallmentSaveOutcome>> save();

Q_SIGNALS:
    void changed();
    // A contract was added.
    void saved();
    // capPeriodicPayment replaced the periodic payment's text (the caret goes to its end).
    void periodicRewritten();

private:
    void updateReady();

    AppContext& m_context;
    InstallmentsWindowState& m_window;
    PriceCalculator* m_calculator;
    QString m_customerName;
    std::optional<QString> m_customerId;
    QString m_guarantor;
    std::optional<QString> m_groupName;
    QString m_item;
    QString m_notes;
    std::optional<QString> m_image;
    std::optional<QString> m_type;
    // The contract's request key, from the first press of "حفظ القسط" until it is saved: a retry
    // after a lost reply answers the contract stored first.
    RequestKey m_requestKey;
    QString m_periodic;
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_dueDate;
    bool m_ready = false;
    bool m_saving = false;
    bool m_customersLoading = false;
    RowList m_pickerCustomers;
    RowList m_filteredCustomers;
    QString m_pickerSearch;
};

// The customers whose name contains `search`, ignoring case, in their order (all for an empty one).
RowList matchingCustomers(const RowList& customers, const QString& search);
// The group names that contain `search`, ignoring case, in their order.
QStringList matchingGroupNames(const QStringList& names, const QString& search);

// The three contract types and their labels.
inline const QString kNoGroupText = QStringLiteral("بدون مجموعة");
QString installmentTypeLabel(const QString& type);

} // namespace velto::installments
