#pragma once

#include "installments/InstallmentCardTexts.h"

#include <QLabel>

namespace velto::installments {

// The period of a contract as a small chip in its colour: unknown red, daily purple, weekly teal,
// monthly indigo.
class InstallmentTypeChip : public QLabel
{
    Q_OBJECT
public:
    explicit InstallmentTypeChip(QWidget* parent = nullptr);

    void setType(const QVariant& installmentType);
    InstallmentPeriod period() const { return m_period; }
    QColor colour() const;

    static QColor colourOf(InstallmentPeriod period);

private:
    InstallmentPeriod m_period = InstallmentPeriod::Unknown;
};

} // namespace velto::installments
