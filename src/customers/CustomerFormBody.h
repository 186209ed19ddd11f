#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace velto::ui {
class BusyButton;
class LabelledField;
} // namespace velto::ui

namespace velto::customers {

class AccountTypeSelector;
class CustomerFormFields;

// The form both customer screens show: the account type, the customer's six fields, the
// guarantor's five, the attachments button and the save button. It renders the fields it is given
// and reports what the merchant does; the screen's state does the rest.
class CustomerFormBody : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // The contacts button beside the customer's phone (the new-account form only).
        bool contactsButton = false;
        // A tap outside a field takes the focus away (the new-account form only).
        bool tapClearsFocus = false;
        QString saveLabel;
    };

    explicit CustomerFormBody(const Options& options, QWidget* parent = nullptr);

    void render(const CustomerFormFields& fields, bool saving, bool canSave = true);
    // A red line above the form (the record could not be loaded); empty hides it.
    void setProblem(const QString& text);
    // The entrance: an 800 ms fade while growing from 95 % along the overshooting curve.
    void startOpening();

    ui::LabelledField* field(const QString& column) const { return m_fields.value(column); }
    AccountTypeSelector* typeSelector() const { return m_type; }
    QToolButton* contactsButton() const { return m_contacts; }
    QPushButton* attachmentsButton() const { return m_attachments; }
    ui::BusyButton* saveButton() const { return m_save; }

signals:
    void fieldEdited(const QString& column, const QString& text);
    void accountTypeChosen(const QString& type);
    void contactsRequested();
    void attachmentsRequested();
    void saveRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Scrolls the form to `field` and puts the caret in it.
    void bringIntoView(ui::LabelledField* field);

    void addField(class QVBoxLayout* column, const QString& name, const QString& icon);
    void showAttachmentsAdded(bool added);

    Options m_options;
    QHash<QString, ui::LabelledField*> m_fields;
    QLabel* m_problem;
    QString m_shownNameError;
    AccountTypeSelector* m_type;
    QToolButton* m_contacts = nullptr;
    QPushButton* m_attachments;
    ui::BusyButton* m_save;
    std::optional<bool> m_attachmentsShown;
};

} // namespace velto::customers
