#pragma once

#include "app/account/AccountSettingsForms.h"
#include "ui/Page.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace velto::ui {
class BusyButton;
class LabelledField;
}

namespace velto::app {

// Changing the password: the fixed login e-mail and three password fields.
class LoginInfoForm : public QWidget
{
    Q_OBJECT
public:
    LoginInfoForm(AppContext& context, std::function<void()> close, QWidget* parent = nullptr);
    LoginInfoFormState* state() const { return m_state; }
    ui::LabelledField* currentField() const { return m_current; }
    ui::LabelledField* newField() const { return m_new; }
    ui::LabelledField* confirmField() const { return m_confirm; }
    ui::BusyButton* saveButton() const { return m_save; }

private:
    void render();
    LoginInfoFormState* m_state;
    QWidget* m_loading;
    QWidget* m_form;
    ui::LabelledField* m_email;
    ui::LabelledField* m_current;
    ui::LabelledField* m_new;
    ui::LabelledField* m_confirm;
    ui::BusyButton* m_save;
};

// Changing name, governorate, district, gender and photo.
class ProfileForm : public QWidget
{
    Q_OBJECT
public:
    ProfileForm(AppContext& context, std::function<void()> close, QWidget* parent = nullptr);
    ProfileFormState* state() const { return m_state; }
    ui::LabelledField* nameField() const { return m_name; }
    QComboBox* genderBox() const { return m_gender; }
    QComboBox* governorateBox() const { return m_governorate; }
    ui::BusyButton* saveButton() const { return m_save; }

private:
    void render();
    ProfileFormState* m_state;
    QWidget* m_loading;
    QWidget* m_form;
    QToolButton* m_photo;
    ui::LabelledField* m_name;
    ui::LabelledField* m_phone;
    QComboBox* m_gender;
    QComboBox* m_governorate;
    ui::LabelledField* m_district;
    ui::BusyButton* m_save;
};

// The account settings page: two entries, each opening its form in a panel over the lower part.
class AccountSettingsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit AccountSettingsScreen(AppContext& context, QWidget* parent = nullptr);

    // "login", "profile" or empty.
    QString openKind() const { return m_kind; }
    void toggleSettingsPanel(const QString& kind);
    QWidget* panel() const { return m_panel; }
    QPushButton* entry(const QString& kind) const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placePanel();

    AppContext& m_context;
    QString m_kind;
    QWidget* m_barrier;
    QPointer<QWidget> m_panel;
    QVariantAnimation* m_fade;
    QPushButton* m_loginEntry;
    QPushButton* m_profileEntry;
};

} // namespace velto::app
