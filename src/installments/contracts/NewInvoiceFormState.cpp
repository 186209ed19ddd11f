/*
 * Keeps the values of the new-contract form apart from its widgets, which read them through the
 * getters. An opening starts with prepareOpening(), edits then land in the setters, and save()
 * copies everything into a draft for saveInstallment(). Price texts are not stored here: draft()
 * and the periodic cap read them from the calculator. Each coroutine takes a ResumeGuard before
 * its first wait and tests it after resuming, because the form can be destroyed while one is
 * suspended.
 */
#include "installments/contracts/NewInvoiceFormState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/contracts/PriceCalculator.h"

#include <QTimer>

namespace velto::installments {

NewInvoiceFormState::NewInvoiceFormState(AppContext& context, InstallmentsWindowState& window,
                                         QObject* parent)
    : QObject(parent), m_context(context), m_window(window), m_calculator(new PriceCalculator(this))
{
    // Forwards the calculator's signal, so a listener of the form also hears of price changes.
    connect(m_calculator, &PriceCalculator::changed, this, &NewInvoiceFormState::changed);
}

InstallmentsViewKind NewInvoiceFormState::viewKind() const
{
    return m_window.kind();
}

// Stored without changed(), so typing here causes no redraw. A later chooseCustomer() overwrites
// the text.
void NewInvoiceFormState::setGuarantor(const QString& text)
{
    m_guarantor = text;
}

QString NewInvoiceFormState::groupFieldText() const
{
    return m_groupName.value_or(kNoGroupText);
}

void NewInvoiceFormState::setItem(const QString& text)
{
    m_item = text;
    // Emits changed() only if the edit turns readiness on or off, not for each letter.
    updateReady();
}

void NewInvoiceFormState::setNotes(const QString& text)
{
    m_notes = text;
}

void NewInvoiceFormState::setPickedItemImage(const std::optional<QString>& path)
{
    m_image = path;
    emit changed();
}

void NewInvoiceFormState::chooseInstallmentType(const QString& type)
{
    m_type = type;
    emit changed();
}

QString NewInvoiceFormState::periodicLabel() const
{
    if (m_type == QLatin1String("daily"))
        return QStringLiteral("التسديد اليومي");
    if (m_type == QLatin1String("weekly"))
        return QStringLiteral("التسديد الأسبوعي");
    if (m_type == QLatin1String("monthly"))
        return QStringLiteral("التسديد الشهري");
    // Reached while no type is chosen, since an empty optional equals none of the three texts.
    return QStringLiteral("مبلغ التسديد");
}

void NewInvoiceFormState::setPeriodicText(const QString& text)
{
    m_periodic = text;
    // The raw text is stored first, so periodicText() can exceed the cap until the timer below
    // fires.
    capPeriodicPayment(text);
}

void NewInvoiceFormState::capPeriodicPayment(const QString& text)
{
    // The cap is worked out now from the current prices and carried into the timer by value. With
    // `this` as the timer's context, the call is dropped if the form is destroyed first.
    const std::optional<QString> capped = cappedPeriodicPayment(text, m_calculator->text(PriceField::Sale),
                                                                m_calculator->text(PriceField::Purchase));
    if (!capped)
        return;
    // Not during the keystroke that caused it: the field takes the cap once the frame is drawn.
    QTimer::singleShot(0, this, [this, cap = *capped] {
        m_periodic = cap;
        emit periodicRewritten();
    });
}

void NewInvoiceFormState::pickStartDate(const QDate& day)
{
    // Replaces the time of day set by prepareOpening(): an opening at 14:30 followed by a pick
    // gives 00:00 of that day.
    m_startDate = QDateTime(day, QTime(0, 0));
    emit changed();
}

void NewInvoiceFormState::pickDueDate(const QDate& day)
{
    m_dueDate = QDateTime(day, QTime(0, 0));
    emit changed();
}

void NewInvoiceFormState::updateReady()
{
    // An item of spaces alone counts as empty. With a customer chosen, typing "T" turns ready to
    // true and emits once; going on to "TV" leaves it true and emits nothing.
    const bool ready = !m_customerName.trimmed().isEmpty() && !m_item.trimmed().isEmpty();
    if (ready == m_ready)
        return;
    m_ready = ready;
    emit changed();
}

void NewInvoiceFormState::setPickerSearch(const QString& text)
{
    m_pickerSearch = text;
    // Filters the full list rather than the last result, so deleting a letter brings rows back.
    m_filteredCustomers = matchingCustomers(m_pickerCustomers, text);
    emit changed();
}

bool NewInvoiceFormState::customerHasContracts(const QString& customerId) const
{
    return m_window.installmentCountByCustomer().contains(customerId);
}

void NewInvoiceFormState::chooseCustomer(const RowMap& row)
{
    m_customerId = row.text(QStringLiteral("id"));
    m_customerName = row.text(QStringLiteral("cust_name"));
    // Replaces a guarantor typed by hand with the one in the customer's row.
    m_guarantor = row.text(QStringLiteral("spon_name"));
    diag::log(QStringLiteral("تم اختيار العميل: ") + m_customerName + QStringLiteral(" والكفيل: ") +
              m_guarantor);
    updateReady();
    // Needed besides updateReady(), which stays silent when one customer replaces another and
    // readiness does not change.
    emit changed();
}

const QStringList& NewInvoiceFormState::groupNames() const
{
    return m_window.groupNames();
}

void NewInvoiceFormState::chooseGroup(const std::optional<QString>& name)
{
    m_groupName = name;
    emit changed();
}

QCoro::Task<> NewInvoiceFormState::prepareOpening()
{
    const ResumeGuard guard(this);
    // The form opened anew is a new press's.
    m_requestKey.settle();
    m_customersLoading = true;
    emit changed();
    // Loaded once per window: a customer added elsewhere shows once the window opens anew.
    if (m_pickerCustomers.isEmpty()) {
        co_await loadPickerCustomers();
        if (guard.gone())
            co_return;
    }
    // Also reached after a failed load, which returns normally. The list is then still empty, so
    // the next opening tries again.
    m_customersLoading = false;
    // Read once, so both dates hold the same moment.
    const QDateTime now = m_context.clock.now();
    m_startDate = now;
    m_dueDate = now;
    emit changed();
}

QCoro::Task<> NewInvoiceFormState::loadPickerCustomers()
{
    const ResumeGuard guard(this);
    // Awaited before the rows are fetched, so the counts have been requested by the time
    // customerHasContracts() is asked about a listed customer.
    co_await m_window.loadInstallmentCountsByCustomer();
    if (guard.gone())
        co_return;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    QList<Filter> filters{Filter{QStringLiteral("user_id"), FilterOp::Eq, *userId}};
    const Result<RowList> rows =
        co_await loadAllPages(m_context.backend, QStringLiteral("customers"),
                              QStringLiteral("id, cust_name, spon_name"), std::move(filters));
    if (guard.gone())
        co_return;
    if (!rows) {
        diag::log(QStringLiteral("❌ فشل في تحميل العملاء: ") + rows.error().toString());
        co_return;
    }
    m_pickerCustomers = *rows;
    m_filteredCustomers = *rows;
    emit changed();
}

InvoiceDraft NewInvoiceFormState::draft() const
{
    InvoiceDraft d;
    d.customerId = m_customerId;
    d.guarantor = m_guarantor;
    d.groupName = m_groupName;
    d.item = m_item;
    d.notes = m_notes;
    d.imagePath = m_image;
    d.installmentType = m_type;
    d.purchase = m_calculator->text(PriceField::Purchase);
    d.sale = m_calculator->text(PriceField::Sale);
    d.rate = m_calculator->text(PriceField::Rate);
    d.periodic = m_periodic;
    d.startDate = m_startDate;
    d.dueDate = m_dueDate;
    return d;
}

QCoro::Task<std::optional<InstallmentSaveOutcome>> NewInvoiceFormState::save()
{
    if (m_saving)
        co_return std::nullopt;
    const ResumeGuard guard(this);
    // Set before the first wait, so a second press during the save returns at the check above.
    m_saving = true;
    emit changed();
    // A snapshot: edits made while the save runs do not alter what is sent. draft() leaves the
    // request key out, so it is added here.
    InvoiceDraft values = draft();
    values.requestKey = m_requestKey.current();
    const InstallmentSaveOutcome outcome =
        co_await saveInstallment(m_context.backend, m_context.prefs, m_context.files, std::move(values));
    if (guard.gone())
        co_return std::nullopt;
    // Cleared whatever the outcome, so a failed save can be tried again.
    m_saving = false;
    emit changed();
    if (outcome.kind == InstallmentSaveOutcome::Kind::Saved) {
        // Settled only on success; after a failure the next press sends the same key.
        m_requestKey.settle();
        emit saved();
    }
    co_return outcome;
}

RowList matchingCustomers(const RowList& customers, const QString& search)
{
    const QString wanted = search.toLower();
    RowList matches;
    for (const RowMap& row : customers) {
        if (row.text(QStringLiteral("cust_name")).toLower().contains(wanted))
            matches.append(row);
    }
    return matches;
}

QStringList matchingGroupNames(const QStringList& names, const QString& search)
{
    const QString wanted = search.toLower();
    QStringList matches;
    for (const QString& name : names) {
        if (name.toLower().contains(wanted))
            matches.append(name);
    }
    return matches;
}

QString installmentTypeLabel(const QString& type)
{
    if (type == QLatin1String("daily"))
        return QStringLiteral("يومي");
    if (type == QLatin1String("weekly"))
        return QStringLiteral("أسبوعي");
    // Any text other than the first two gets the monthly label, unlike periodicLabel(), which has
    // a neutral fallback.
    return QStringLiteral("شهري");
}

} // namespace velto::installments
