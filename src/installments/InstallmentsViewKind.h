#pragma once

#include <QString>

namespace velto::installments {

// The two ways the installments tab lists contracts: one card per contract, or one line per
// customer.
enum class InstallmentsViewKind
{
    Detailed,
    Simple
};

// The stored name of a view: "detailed" or "simple".
QString installmentViewText(InstallmentsViewKind kind);
// "simple" is the simple view; anything else, a missing value included, the detailed one.
InstallmentsViewKind installmentViewFromText(const QString& text);

} // namespace velto::installments
