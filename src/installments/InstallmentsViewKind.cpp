/*
 * Maps the two views to their stored names and back through one pair of constants, so a written
 * name always reads back as the same view.
 */
#include "installments/InstallmentsViewKind.h"

namespace velto::installments {

namespace {
const QString kDetailed = QStringLiteral("detailed");
const QString kSimple = QStringLiteral("simple");
} // namespace

QString installmentViewText(InstallmentsViewKind kind)
{
    return kind == InstallmentsViewKind::Simple ? kSimple : kDetailed;
}

InstallmentsViewKind installmentViewFromText(const QString& text)
{
    return text == kSimple ? InstallmentsViewKind::Simple : InstallmentsViewKind::Detailed;
}

} // namespace velto::installments
