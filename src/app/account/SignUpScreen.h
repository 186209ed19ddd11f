#pragma once

#include "app/account/SignUpState.h"
#include "app/account/SignUpSuccessDialog.h"
#include "common/views/NoticeSnackBar.h"
#include "ui/DialogContent.h"
#include "ui/LabelledField.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velto {
class PasswordRulesChecklist;
class SignUpStepIndicator;
} // namespace velto
namespace velto::ui {
class BusyButton;
class LabelledField;
} // namespace velto::ui

namespace velto::app {
class OtpCodeInput;

// The sign-up wizard as a page, for a merchant or a portal customer: a card with the back arrow,
// the title and the step dots over the three pages of `SignUpState`.
class SignUpScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit SignUpScreen(AppContext& context, IdentityKind kind = IdentityKind::Merchant,
                          QWidget* parent = nullptr);

    SignUpState* flow() const { return m_flow; }
    ui::LabelledField* phoneField() const { return m_phone; }
    ui::LabelledField* passwordField() const { return m_password; }
    OtpCodeInput* codeInput() const { return m_code; }
    ui::LabelledField* nameField() const { return m_name; }
    ui::LabelledField* districtField() const { return m_district; }
    QComboBox* governorateBox() const { return m_governorate; }
    ui::BusyButton* sendButton() const { return m_send; }
    ui::BusyButton* verifyButton() const { return m_verify; }
    ui::BusyButton* createButton() const { return m_create; }
    QPushButton* resendButton() const { return m_resend; }
    QLabel* countdownLabel() const { return m_countdown; }
    SignUpStepIndicator* stepIndicator() const { return m_steps; }
    // The page the view stands on: the nearest one while it moves.
    SignUpStep currentPage() const;

    // Back steps to the wizard's earlier page; from the first it leaves the wizard.
    bool goBack() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildPhonePage();
    QWidget* buildCodePage();
    QWidget* buildProfilePage();
    void render();
    // Places the pages side by side where the flow's page position puts them.
    void layoutPages();
    void pageMoved(double position);
    // Shows the field's current message once it shows one, so that a corrected field loses it.
    void recheck(ui::LabelledField* field, SignUpState::Field which);
    void showErrors(const SignUpState::FieldErrors& errors);
    void renderPhoto();
    QCoro::Task<void> openSuccessDialog(QString email, QString password);

    AppContext& m_context;
    SignUpState* m_flow;
    QWidget* m_card = nullptr;
    SignUpStepIndicator* m_steps = nullptr;
    QWidget* m_pages = nullptr;
    QList<QWidget*> m_pageList;
    ui::LabelledField* m_phone = nullptr;
    ui::LabelledField* m_password = nullptr;
    PasswordRulesChecklist* m_checklist = nullptr;
    ui::BusyButton* m_send = nullptr;
    QLabel* m_codeHeading = nullptr;
    OtpCodeInput* m_code = nullptr;
    bool m_codeWasBusy = false;
    QLabel* m_codeError = nullptr;
    QLabel* m_countdown = nullptr;
    QPushButton* m_resend = nullptr;
    ui::BusyButton* m_verify = nullptr;
    QToolButton* m_photo = nullptr;
    ui::LabelledField* m_name = nullptr;
    QComboBox* m_governorate = nullptr;
    QLabel* m_governorateError = nullptr;
    ui::LabelledField* m_district = nullptr;
    ui::BusyButton* m_create = nullptr;
};

ui::Page* makeSignUpScreen(AppContext& context);
// The portal customer's sign-up.
ui::Page* makeCustomerSignUpScreen(AppContext& context);

} // namespace velto::app
