#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class LabelledField;
}

namespace velto::debtbooks {

class DebtPagesState;

// A new page of the book: the customer (chosen, not typed), the number and the name (each with
// its automatic button), an optional credit limit and the due date. Only a save closes it.
class AddDebtPageSheet : public QWidget
{
    Q_OBJECT
public:
    AddDebtPageSheet(DebtPagesState& pages, QWidget* parent = nullptr);

    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* limitEdit() const { return m_limit; }
    QLineEdit* customerEdit() const { return m_customer; }
    QPushButton* saveButton() const { return m_save; }
    QDate dueDate() const { return m_due; }
    void chooseCustomer(const QString& id, const QString& name);

    QCoro::Task<void> pickCustomer();
    QCoro::Task<void> pickDueDate();
    QCoro::Task<void> fillNumber();
    QCoro::Task<void> fillName();
    QCoro::Task<void> save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();

    DebtPagesState& m_pages;
    ui::LabelledField* m_customerField;
    QLineEdit* m_customer;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_limit;
    QPushButton* m_autoNumber;
    QPushButton* m_autoName;
    QPushButton* m_dueButton;
    QPushButton* m_save;
    std::optional<QString> m_customerId;
    QDate m_due;
    bool m_saving = false;
};

// The spinner that covers a page's sheet while the page is written: shown at once over `sheet`,
// closed when it goes; no tap, Escape or back button closes it.
class SavingSpinner
{
public:
    explicit SavingSpinner(QWidget* sheet);
    ~SavingSpinner();
    SavingSpinner(const SavingSpinner&) = delete;
    SavingSpinner& operator=(const SavingSpinner&) = delete;

private:
    QPointer<QWidget> m_spinner;
};

// The refusal of a page number another page of the book has (the add sheet's words unless given).
QCoro::Task<void> showDuplicatePageNumberDialog(
    const QWidget* anchor, QString title = QStringLiteral("فشل في حفظ هذه الصفحة !"),
    QString message =
        QStringLiteral("رقم الصفحة هذا مستخدم في صفحة اخرى قم بتغييره لكي تتمكن من حفظ الصفحة الجديدة"));

} // namespace velto::debtbooks
