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

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<ContractFact> m_facts;
};

// Labels of `root` named in `names` start where the line starts, also when they hold digits alone
// (an amount, a date), which would otherwise stand at the far side of a right-to-left line.
void alignToLineStart(QWidget* root, const QStringList& names);

// "غير متوفر" for an empty value.
QString orUnavailable(const QString& value);

} // namespace velto::installments
