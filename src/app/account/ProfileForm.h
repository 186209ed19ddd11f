/*
 * Holds the widget side of the profile editor: the controls live here, while their values, loading
 * and saving belong to the ProfileFormState behind m_state. The accessors hand out the live
 * controls and the live state rather than copies, so a change made through them is a change to the
 * form itself.
 */
#pragma once

#include "app/account/ProfileFormState.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QToolButton;

namespace velto::ui {
class BusyButton;
class LabelledField;
} // namespace velto::ui

namespace velto::app {

// Changing name, governorate, district, gender and photo.
class ProfileForm : public QWidget
{
    Q_OBJECT
public:
    ProfileForm(AppContext& context, IdentityKind identity, std::function<void()> close,
                QWidget* parent = nullptr);
    ProfileFormState* state() const { return m_state; }
    ui::LabelledField* nameField() const { return m_name; }
    QComboBox* genderBox() const { return m_gender; }
    QComboBox* governorateBox() const { return m_governorate; }
    // The customer's city field; null on the merchant's form.
    ui::LabelledField* cityField() const { return m_city; }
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
    // Starts null, as m_city does, so that the accessor returns null instead of an undefined
    // pointer when the constructor builds no such control.
    QComboBox* m_governorate = nullptr;
    ui::LabelledField* m_city = nullptr;
    ui::LabelledField* m_district;
    ui::BusyButton* m_save;
};

} // namespace velto::app
