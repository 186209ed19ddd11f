#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::settings {

class GeneralSettingsState;
class SettingCard;
class SettingsState;

class GeneralSettingsDialog;

// Reads the merchant's settings and the device's biometric support, then opens the general
// settings sheet over `tab`; completes once the sheet is shown, with that sheet (null when the
// read failed and nothing opened). `restart` builds the application anew after the text-size
// switch.
QCoro::Task<GeneralSettingsDialog*> loadUserSettings(QWidget* tab, AppContext& context,
                                                     SettingsState& tabState, QColor accent,
                                                     std::function<void()> restart);

// The general settings sheet: the custom due date, the biometric lock, the text size, the
// one-payment-per-day rule, one switch card per rule and home-page switch, and "حفظ التغييرات".
class GeneralSettingsDialog : public QWidget
{
    Q_OBJECT
public:
    // Takes `state` over (already loaded). Notices show over `tab`.
    GeneralSettingsDialog(GeneralSettingsState* state, QColor accent, QWidget* tab,
                          std::function<void()> restart, QWidget* parent = nullptr);

    GeneralSettingsState* state() const { return m_state; }
    QLabel* titleLabel() const { return m_title; }
    SettingCard* keepDueDaysCard() const { return m_keepDueDays; }
    QLineEdit* daysField() const { return m_days; }
    QWidget* daysBox() const { return m_daysBox; }
    SettingCard* biometricCard() const { return m_biometric; }
    SettingCard* fontSizeCard() const { return m_fontSize; }
    SettingCard* limitOneCard() const { return m_limitOne; }
    const QList<SettingCard*>& switchCards() const { return m_switches; }
    QPushButton* saveButton() const { return m_save; }

    QCoro::Task<> save();

private:
    void render();
    QWidget* buildDaysBox(QWidget* parent);

    GeneralSettingsState* m_state;
    QColor m_accent;
    QPointer<QWidget> m_tab;
    std::function<void()> m_restart;
    QLabel* m_title;
    SettingCard* m_keepDueDays;
    QWidget* m_daysBox = nullptr;
    QLineEdit* m_days = nullptr;
    SettingCard* m_biometric;
    SettingCard* m_fontSize;
    SettingCard* m_limitOne;
    QList<SettingCard*> m_switches;
    QPushButton* m_save;
};

} // namespace velto::settings
