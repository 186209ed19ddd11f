#pragma once

#include <QString>
#include <QStringList>

namespace velto::customers {

// The two kinds of account, stored in `customers`.`type` as these labels.
inline const QString kCustomerAccount = QStringLiteral("حساب عميل");
inline const QString kSupplierAccount = QStringLiteral("حساب مورد");

// Attachment photos of one record: slots `image1` … `image9`.
inline constexpr int kAttachmentSlots = 9;

// The eleven personal columns in the order the forms show them: the customer's six, then the
// guarantor's five.
const QStringList& personalFieldColumns();
// How many of `personalFieldColumns()` belong to the customer's own section.
inline constexpr int kCustomerSectionFields = 6;

// The label of a personal column; an unknown column is shown as its own name.
QString customerFieldLabel(const QString& column);
// Phone and age fields take digits (and a decimal point, no sign); the others take text.
bool isNumericCustomerField(const QString& column);

// "image" followed by the slot number (1 to 9).
QString attachmentSlotColumn(int slot);
// Every slot column, `image1` first.
QStringList attachmentSlotColumns();

// The columns the customers list reads, as one select text (no photos, no opening balance).
QString customerListColumns();

} // namespace velto::customers
