#pragma once

#include <QWidget>

namespace velto::customers {

class AccountTypeChoice;

// The card "نوع الحساب": the two kinds of account side by side; the chosen one is highlighted, and
// neither is when the type is empty (a record stored without one).
class AccountTypeSelector : public QWidget
{
    Q_OBJECT
public:
    explicit AccountTypeSelector(QWidget* parent = nullptr);

    void setAccountType(const QString& type);
    AccountTypeChoice* customerChoice() const { return m_customer; }
    AccountTypeChoice* supplierChoice() const { return m_supplier; }

signals:
    void accountTypeChosen(const QString& type);

private:
    AccountTypeChoice* m_customer;
    AccountTypeChoice* m_supplier;
};

} // namespace velto::customers
