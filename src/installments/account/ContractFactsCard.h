#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace velto::installments {

// One fact of a contract: a caption over a value; a pair shares one line in two halves.
struct ContractFact
{
    QString label;
    QString value;
    QString icon;
    QString pairLabel = {};
    QString pairValue = {};
    QString pairIcon = {};
};

// The card "معلومات الفاتورة": one line per fact, each a small grey caption over the value.
class ContractFactsCard : public QWidget
{
    Q_OBJECT
public:
    explicit ContractFactsCard(const QList<ContractFact>& facts, QWidget* parent = nullptr);

    // The value shown under `label`, or an empty text (for tests).
    QString valueOf(const QString& label) const;

private:
    QList<ContractFact> m_facts;
};

// "غير متوفر" for an empty value.
QString orUnavailable(const QString& value);

} // namespace velto::installments
