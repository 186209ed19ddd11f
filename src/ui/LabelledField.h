#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velto::ui {

// A labelled, outlined field with an optional icon in front and a message line under it.
class LabelledField : public QWidget
{
    Q_OBJECT
public:
    LabelledField(const QString& label, const QString& icon, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QWidget* box() const { return m_box; }
    // A message under the field, or none.
    void setError(const QString& message);
    QString error() const;
    // The label above the field and the message line under it.
    QLabel* caption() const { return m_caption; }
    QLabel* errorLabel() const { return m_error; }

    // The hidden-text eye button at the end of the field. With `ownToggle` off the caller switches
    // the echo mode itself (a state object keeps the hidden flag).
    void makePassword(bool ownToggle = true);
    QToolButton* eyeButton() const { return m_eye; }
    // Shows the eye for hidden or shown text.
    void showPasswordHidden(bool hidden);
    // A read-only field drawn on a grey fill.
    void setMuted(bool muted);

private:
    QLabel* m_caption;
    QWidget* m_box;
    QLineEdit* m_edit;
    QLabel* m_error;
    QToolButton* m_eye = nullptr;
};

} // namespace velto::ui
