#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace velto::settings {

class DelegatesState;

// The edit of one delegate: its name as it stands and an empty password field that shows what is
// typed (left empty, the password stays). "تعديل" saves through the manager's state and closes
// the dialog once saved; a refusal keeps it open with its text.
class EditDelegateDialog : public QWidget
{
    Q_OBJECT
public:
    EditDelegateDialog(DelegatesState* state, QString id, const QString& username, QColor accent,
                       QWidget* parent = nullptr);

    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* saveButton() const { return m_save; }

    QSize sizeHint() const override;

private:
    void save();

    DelegatesState* m_state;
    QString m_id;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QPushButton* m_save;
};

} // namespace velto::settings
