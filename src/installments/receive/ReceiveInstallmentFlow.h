#pragma once

#include "common/Notice.h"
#include "common/RequestKey.h"
#include "core/Result.h"
#include "core/RowMap.h"
#include "receipts/PaymentReceiptData.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
class PreferenceStore;
class ResumeGuard;
} // namespace velto

namespace velto::installments {

// Which screen runs the flow: they differ in the date pickers and in the reload after a save.
enum class ReceiveHost
{
    InstallmentsWindow, // pickers in English up to 2100-12-31; the save waits for the reload
    CustomerPage,       // pickers in Arabic up to 2100-01-01; the reload starts, the sheet closes
    DailyLists,         // the home tab's late and due-today lists: pickers in Arabic up to
                        // 2100-01-01; the save waits for the list's reload
    DelegateWindow,     // a signed-in delegate's window: pickers in Arabic up to 2100-01-01, the
                        // payment saved in the delegate's name, the reload started behind the
                        // saved dialog
};

// The sheet's field map: the texts the merchant checks and edits. It outlives the sheet, since
// the saved dialog's WhatsApp action reads the note from it.
struct ReceiveFields
{
    QString paymentDate;       // "yyyy-MM-dd"
    QString dueDate;           // "yyyy-MM-dd": the contract's next due date
    QString monthlyAmount;     // the amount to receive, as typed
    QString totalWithInterest; // shown only
    QString remainingAmount;   // the upper limit of the amount
    QString note;
};

// What a saved payment hands to its dialog, the receipt and the WhatsApp message: eight texts.
using PaymentReceipt = receipts::PaymentReceiptData;

// How one save ended; the sheet shows it.
struct PaymentOutcome
{
    enum class Kind
    {
        Busy,    // a save is already running: nothing was done
        Refused, // a payment rule refused it: `text` in the refusal dialog; the sheet stays
        Notice,  // a short red notice `text`; the sheet stays
        Failed,  // the call failed: the save-error dialog; the sheet stays
        Saved,   // recorded: the sheet closes and the saved dialog shows `receipt`
    };
    Kind kind = Kind::Busy;
    QString text;
    PaymentReceipt receipt;
};

// Whether the sheet may open for a contract, and what to tell the merchant when it may not.
struct SheetOpening
{
    bool ready = false;
    QString notice; // a short red notice; empty: nothing to tell
};

// The next due date the sheet proposes (keep-days rule, then daily +1, weekly +7, else now + 30).
// `settings` is the merchant's rules row, when there is one; `storedType` the type read from the
// store for a row without one.
QDate nextDueDate(const RowMap& row, const std::optional<RowMap>& settings, const QString& storedType,
                  const QDateTime& now);
// A row value as a moment: a date or date-time as it is; a text parsed as ISO-8601; anything else
// (or unreadable text, which is logged) the current moment.
QDateTime safeParseDate(const QVariant& value, const QDateTime& now);

// The payment push text for an amount and the remaining after it, in the words of `host`.
QString paymentPushMessage(const RowMap& row, double amount, double remainingAfter,
                           ReceiveHost host = ReceiveHost::InstallmentsWindow);

// The flow of receiving one payment on one contract, held by the calling screen's state. It keeps
// the busy flag and the field map across openings of the sheet.
class ReceiveInstallmentFlow : public QObject
{
    Q_OBJECT
public:
    ReceiveInstallmentFlow(AppContext& context, ReceiveHost host, QObject* parent = nullptr);

    ReceiveHost host() const { return m_host; }
    AppContext& context() const { return m_context; }

    // The screen's reload after a saved payment. The window's is awaited before the sheet closes;
    // the customer page's is started and not awaited.
    using Reload = std::function<QCoro::Task<>()>;
    void setReload(Reload reload) { m_reload = std::move(reload); }

    bool isSavingPayment() const { return m_saving; }
    ReceiveFields& fields() { return m_fields; }
    const ReceiveFields& fields() const { return m_fields; }
    // The contract the sheet was last opened for.
    const RowMap& row() const { return m_row; }

    // Prepares the field map for `row` (the next due date from the rules and the stored type).
    // Not ready when the sheet must not open: the rules could not be read (logged, with a notice
    // for the merchant) or the flow went meanwhile (nothing to tell).
    QCoro::Task<SheetOpening> prepare(RowMap row);

    // Checks the amount (never above the remaining, never below 0) and the rules, saves through
    // the procedure, pushes to a linked portal customer and reloads the screen; reads the field
    // map as it stands. The busy flag is set for the whole run and cleared on every end
    // (`changed` on each flip). Once the store has recorded the payment the outcome is Saved,
    // whatever the push or the reload do.
    QCoro::Task<PaymentOutcome> savePayment();

    // The push to the customer's approved portal link; failures are only logged.
    QCoro::Task<> notifyLinkedCustomer(RowMap row, double amount, double remainingAfter);

    // The saved dialog's WhatsApp action: the note read afresh from the field map (trimmed), the
    // amount from the receipt, then the message. Gives the notice to show, none when the chat
    // was opened.
    QCoro::Task<std::optional<Notice>> sendPaymentMessage(PaymentReceipt receipt);

signals:
    void changed();
    // The store refused the payment with `error` ("delegate_inactive", "amount_exceeds_remaining"
    // …); the outcome tells the merchant or the delegate, the host may act on it as well.
    void storeRefused(const QString& error);

private:
    void setSaving(bool saving);
    // The steps of the save between setting the busy flag and clearing it.
    QCoro::Task<PaymentOutcome> runSave(const ResumeGuard& guard);

    AppContext& m_context;
    const ReceiveHost m_host;
    Reload m_reload;
    bool m_saving = false;
    ReceiveFields m_fields;
    RowMap m_row;
    // The key of the payment being saved: made at the sheet's first press, sent again with each
    // retry (a reply lost after the store committed answers the first payment), renewed when the
    // sheet opens again or the payment is saved.
    RequestKey m_requestKey;
};

} // namespace velto::installments
