#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velto {
class BackendClient;
class Files;
class PreferenceStore;
} // namespace velto

namespace velto::installments {

// What the new-contract form holds at the moment "حفظ القسط" is pressed.
struct InvoiceDraft
{
    std::optional<QString> customerId;
    QString guarantor;
    std::optional<QString> groupName;
    QString item;
    QString notes;
    std::optional<QString> imagePath; // the picked photo's file
    std::optional<QString> installmentType;
    QString purchase;
    QString sale;
    QString rate;
    QString periodic;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> dueDate;
    // The press's request key (empty: none is sent).
    QString requestKey;
};

// How a save ended, for the form to show: a short snack bar, the refusal dialog with its reason,
// or the contract stored.
struct InstallmentSaveOutcome
{
    enum class Kind
    {
        Saved,
        Snack,
        Refusal
    };
    Kind kind = Kind::Saved;
    QString text;
    int durationMs = 0;

    static InstallmentSaveOutcome saved();
    static InstallmentSaveOutcome snack(const QString& text);
    static InstallmentSaveOutcome refusal(const QString& reason);
    bool operator==(const InstallmentSaveOutcome&) const = default;
};

// The reasons the refusal dialog gives.
namespace refusal {
inline const QString missingFields = QStringLiteral("يرجى ادخال جميع الحقول الاساسية");
inline const QString openContract =
    QStringLiteral("لا يمكن اضافة قسط جديد قبل انتهاء القسط القديم .. يمكنك تعديل هذه الخاصية من الاعدادات");
inline const QString periodicAboveSale = QStringLiteral("لا يمكن ان يكون التسديد الشهري اكبر من مبلغ القسط");
inline const QString saleBelowPurchase = QStringLiteral("لا يمكن ان يكون سعر البيع اقل من سعر الشراء ..!");
inline const QString connection =
    QStringLiteral("يرجى التحقق من الاتصال بالإنترنت وصحة البيانات المدخلة، ثم إعادة المحاولة.\n\n"
                   "إذا استمرت المشكلة، لا تتردد بالتواصل مع الدعم الفني.");
} // namespace refusal

// The id of the merchant's group of that name (the first the store gives when two share it);
// nothing for no name or no such group.
QCoro::Task<Result<std::optional<QString>>>
findGroupIdByName(BackendClient& backend, std::optional<QString> groupName, QString userId);

// The stored form of the item's photo: 800 pixels wide, JPEG at quality 85, base64. Nothing when
// there is no file, it is empty or it is not an image; a failure otherwise is logged.
std::optional<QString> preparedItemImage(const Files* files, const std::optional<QString>& path);

// The new contract row, its columns in their order.
RowMap newInstallmentRow(const InvoiceDraft& draft, const QString& userId,
                         const std::optional<QString>& groupId, const std::optional<QString>& image);

// Checks the draft against the merchant's rules in a fixed order and inserts one contract; the
// first check that fails ends the save with nothing written. The clients must outlive the task.
QCoro::Task<InstallmentSaveOutcome> saveInstallment(BackendClient& backend, const PreferenceStore& prefs,
                                                    const Files* files, InvoiceDraft draft);

} // namespace velto::installments
