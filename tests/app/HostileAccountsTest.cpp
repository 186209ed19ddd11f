// Hostile text pasted into the inputs that make, open, change and close an account, and into the
// desktop printer's address, over the embedded store: a password is taken exactly as typed (and
// then opens the account) or refused in Arabic by its rule; a name, a district and a reason are
// stored exactly; a code, a phrase and a port that the text cannot be are refused in Arabic with
// nothing changed; no screen crashes or stops answering. Every case has a store and a window of
// its own, since signing up, signing in, a new password and a deletion change the account the
// other cases would use.
#include "HostileText.h"
#include "app/account/AccountDeletionDialogs.h"
#include "app/account/DeletionPhraseDialog.h"
#include "app/account/DeletionReasonDialog.h"
#include "app/account/DeletionWarningDialog.h"
#include "app/account/LoginInfoForm.h"
#include "app/account/OtpCodeInput.h"
#include "app/account/ProfileForm.h"
#include "app/account/ProfileFormState.h"
#include "app/account/SignUpScreen.h"
#include "app/account/SignUpSuccessDialog.h"
#include "app/signin/LoginErrorDialog.h"
#include "app/signin/LoginScreen.h"
#include "common/Identity.h"
#include "common/PasswordGate.h"
#include "common/PreferenceKeys.h"
#include "common/SignUpRules.h"
#include "common/views/WorkingButton.h"
#include "receipts/settings/DesktopPrinterPicker.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velto;
using namespace velto::test::hostile;

namespace {

// A number no account of the case's store holds yet.
const QString kFreshNational = QStringLiteral("7709876543");

QString withCountry(const QString& national)
{
    return QStringLiteral("+964") + national;
}

// Whether one of `screen`'s labels shows `text` now.
bool showsLabel(const QWidget* screen, const QString& text)
{
    for (const QLabel* label : screen->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

} // namespace

class HostileAccountsTest : public QObject, test::hostile::Screens
{
    Q_OBJECT

    PreferenceStore& prefs() { return m_shop->store.prefs; }

    // The sign-up wizard of `kind` with the text as the password, the code, the name and the
    // district.
    void signUpWith(IdentityKind kind, const QString& text)
    {
        using app::SignUpScreen;
        using app::SignUpStep;
        const QString stored = asStored(text);
        const QString phone = withCountry(kFreshNational);
        auto* screen = new SignUpScreen(context(), kind);
        m_window->navigator->push(screen);
        screen->flow()->setPageMoveDuration(0);
        // Such text is no phone: the field keeps at most its digits and the press says why.
        QLineEdit* phoneEdit = screen->phoneField()->edit();
        paste(phoneEdit, text);
        QVERIFY2(isNumberText(phoneEdit->text()), qPrintable(phoneEdit->text()));
        screen->sendButton()->click();
        QTRY_VERIFY(!screen->phoneField()->error().isEmpty());
        QVERIFY2(hasArabic(screen->phoneField()->error()), qPrintable(screen->phoneField()->error()));
        clear({phoneEdit});
        test::typeText(phoneEdit, kFreshNational);

        // A password the rule takes is the account's as typed; another is refused in Arabic with
        // no code sent.
        QLineEdit* password = screen->passwordField()->edit();
        paste(password, text);
        QCOMPARE(password->text(), text);
        const bool fits = !validateNewPassword(text);
        screen->sendButton()->click();
        if (!fits) {
            QTRY_VERIFY(!screen->passwordField()->error().isEmpty());
            QVERIFY2(hasArabic(screen->passwordField()->error()),
                     qPrintable(screen->passwordField()->error()));
            QVERIFY(answers());
            QVERIFY(m_shop->store.codes.isEmpty());
            QVERIFY(!screen->sendButton()->isBusy());
            paste(password, QStringLiteral("Secret123"));
            screen->sendButton()->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_shop->store.codes.contains(phone), 10000);
        QTRY_COMPARE(screen->currentPage(), SignUpStep::Code);

        // The code takes digits only: the text leaves it as it was, and the check says why.
        QLineEdit* code = screen->codeInput()->edit();
        paste(code, text);
        QVERIFY2(isNumberText(code->text()), qPrintable(code->text()));
        screen->verifyButton()->click();
        const std::optional<QString> codeRule = screen->flow()->fieldError(app::SignUpState::Code);
        QVERIFY(codeRule && hasArabic(*codeRule));
        QTRY_VERIFY(showsLabel(screen, *codeRule));
        QCOMPARE(screen->currentPage(), SignUpStep::Code);
        paste(code, m_shop->store.codes.value(phone));
        screen->verifyButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen->currentPage(), SignUpStep::Profile, 10000);

        for (ui::LabelledField* field : {screen->nameField(), screen->districtField()}) {
            paste(field->edit(), text);
            QCOMPARE(field->edit()->text(), text);
        }
        screen->governorateBox()->setCurrentIndex(1);
        screen->createButton()->click();
        app::SignUpSuccessDialog* done = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((done = overlay<app::SignUpSuccessDialog>()), 10000);
        const RowMap profile =
            m_shop->store
                .rows(
                    test::StoreFixture::from(profileTable(kind)).select().eq(QStringLiteral("phone"), phone))
                .value(0);
        QCOMPARE(profile.text(QStringLiteral("display_name")), stored);
        QCOMPARE(profile.text(QStringLiteral("district")), stored);

        // The sign-in that follows opens the new account, and so does its password later.
        done->continueButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(storedAccountId(prefs(), kind) == profile.text(QStringLiteral("id")), 10000);
        QVERIFY(m_shop->store.signIn(kFreshNational, fits ? text : QStringLiteral("Secret123")));
    }

    // The sign-in of `kind` for an account whose password is the text: the text with one more
    // letter is refused in Arabic, the text itself opens the account.
    void signInWith(IdentityKind kind, const QString& text)
    {
        const test::Account account =
            kind == IdentityKind::Merchant
                ? test::signUpMerchant(m_shop->store.client(), kFreshNational, text)
                : test::signUpPortalCustomer(m_shop->store.client(), kFreshNational, text);
        auto* login = new app::LoginScreen(context(), kind);
        m_window->navigator->push(login);
        test::typeText(login->phoneField(), kFreshNational);

        paste(login->passwordField(), text + QLatin1Char('x'));
        login->loginButton()->click();
        app::LoginErrorDialog* refused = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((refused = overlay<app::LoginErrorDialog>()), 10000);
        QString said;
        for (const QLabel* label : refused->findChildren<QLabel*>())
            said += label->text();
        QVERIFY2(hasArabic(said), qPrintable(said));
        ui::closeOverlay(refused);
        QTRY_VERIFY(!overlay<app::LoginErrorDialog>());
        QTRY_VERIFY(login->loginButton()->isEnabled());
        QVERIFY(storedAccountId(prefs(), kind) != account.id);

        paste(login->passwordField(), text);
        QCOMPARE(login->passwordField()->text(), text);
        login->loginButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(storedAccountId(prefs(), kind) == account.id, 10000);
    }

private Q_SLOTS:
    void init() { start(); }
    void cleanup()
    {
        const bool answered = answers();
        stop();
        QVERIFY2(answered, "the window stopped answering");
    }

    void merchantSignUpTakesTheTextOrSaysWhy_data() { addHostileValues(); }
    void merchantSignUpTakesTheTextOrSaysWhy()
    {
        QFETCH(QString, text);
        signUpWith(IdentityKind::Merchant, text);
    }

    void portalSignUpTakesTheTextOrSaysWhy_data() { addHostileValues(); }
    void portalSignUpTakesTheTextOrSaysWhy()
    {
        QFETCH(QString, text);
        signUpWith(IdentityKind::PortalCustomer, text);
    }

    void merchantSignInTakesThePasswordAsTyped_data() { addHostileValues(); }
    void merchantSignInTakesThePasswordAsTyped()
    {
        QFETCH(QString, text);
        signInWith(IdentityKind::Merchant, text);
    }

    void portalSignInTakesThePasswordAsTyped_data() { addHostileValues(); }
    void portalSignInTakesThePasswordAsTyped()
    {
        QFETCH(QString, text);
        signInWith(IdentityKind::PortalCustomer, text);
    }

    // The password change: such text as the current password is a wrong one; as a new password
    // without its confirmation it is refused; as the new password it becomes the account's when
    // the rule takes it, and is refused by the rule in Arabic otherwise. The merchant's password
    // stays as it was until a change goes through.
    void passwordChangeTakesTheTextOrSaysWhy_data() { addHostileValues(); }
    void passwordChangeTakesTheTextOrSaysWhy()
    {
        QFETCH(QString, text);
        const QString old = m_shop->merchant.password;
        const QString national = m_shop->merchant.phone.mid(4);
        auto* page = new ui::Page;
        bool closed = false;
        auto* form = new app::LoginInfoForm(
            context(), IdentityKind::Merchant, [&] { closed = true; }, page);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(form);
        m_window->navigator->push(page);
        QTRY_VERIFY(!form->state()->loading());

        const auto refusedWith = [&](const QString& current, const QString& fresh,
                                     const QString& confirmation) {
            paste(form->currentField()->edit(), current);
            paste(form->newField()->edit(), fresh);
            paste(form->confirmField()->edit(), confirmation);
            form->saveButton()->click();
            QString refusal;
            const bool said = QTest::qWaitFor([&] { return !(refusal = snackText()).isEmpty(); }, 10000);
            const bool settled = QTest::qWaitFor([&] { return !form->saveButton()->isBusy(); }, 5000);
            const bool kept = m_shop->store.signIn(national, old);
            (void)dismissSnack();
            return said && hasArabic(refusal) && settled && kept && !closed;
        };
        QVERIFY(refusedWith(text, QStringLiteral("Changed-456"), QStringLiteral("Changed-456")));
        QVERIFY(refusedWith(old, text, text + QLatin1Char('x')));
        if (validateNewPassword(text)) {
            QVERIFY(refusedWith(old, text, text));
            return;
        }
        paste(form->currentField()->edit(), old);
        paste(form->newField()->edit(), text);
        paste(form->confirmField()->edit(), text);
        form->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
        QCOMPARE(test::run(verifyUserPassword(context(), text, IdentityKind::Merchant)).value(),
                 PasswordCheck::Confirmed);
        QVERIFY(m_shop->store.signIn(national, text));
        QVERIFY(!m_shop->store.signIn(national, old));
    }

    // The account's deletion: the reason is kept exactly with the deletion; such text as the
    // phrase is refused in Arabic and deletes nothing.
    void accountDeletionKeepsTheReasonAndRefusesThePhrase_data() { addHostileValues(); }
    void accountDeletionKeepsTheReasonAndRefusesThePhrase()
    {
        QFETCH(QString, text);
        std::optional<std::optional<Notice>> outcome;
        auto chain = [](QWidget* anchor, AppContext& context,
                        std::optional<std::optional<Notice>>& into) -> QCoro::Task<> {
            into = co_await app::runAccountDeletion(anchor, context);
        };
        QCoro::Task<> running = chain(m_window->home, context(), outcome);

        app::DeletionReasonDialog* reason = nullptr;
        QTRY_VERIFY((reason = overlay<app::DeletionReasonDialog>()));
        paste(reason->reasonField(), text);
        QCOMPARE(reason->reasonField()->toPlainText(), text);
        reason->nextButton()->click();
        app::DeletionWarningDialog* warning = nullptr;
        QTRY_VERIFY((warning = overlay<app::DeletionWarningDialog>()));
        warning->countdown()->setTickInterval(10);
        QTRY_VERIFY(warning->continueButton()->isEnabled());
        warning->continueButton()->click();

        app::DeletionPhraseDialog* phrase = nullptr;
        QTRY_VERIFY((phrase = overlay<app::DeletionPhraseDialog>()));
        paste(phrase->phraseField(), text);
        QCOMPARE(phrase->phraseField()->text(), text);
        phrase->deleteButton()->click();
        QString refusal;
        QTRY_VERIFY(!(refusal = snackText()).isEmpty());
        QVERIFY2(hasArabic(refusal), qPrintable(refusal));
        QVERIFY(answers());
        QCOMPARE(count(QStringLiteral("users_full_profile")), 1);
        QCOMPARE(count(QStringLiteral("account_deletions")), 0);
        QVERIFY(!outcome);

        paste(phrase->phraseField(), app::kDeletionPhrase);
        phrase->deleteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QVERIFY(outcome->has_value());
        QCOMPARE(count(QStringLiteral("users_full_profile")), 0);
        QCOMPARE(test::scalar(m_shop->store.client().database(),
                              QStringLiteral("SELECT reason FROM account_deletions"))
                     .toString(),
                 asStored(text));
        test::run(std::move(running));
    }

    // The portal customer's profile: the name, the city and the district stored exactly and shown
    // again at the next opening.
    void portalProfileKeepsTheText_data() { addHostileValues(); }
    void portalProfileKeepsTheText()
    {
        QFETCH(QString, text);
        const QString stored = asStored(text);
        const test::Account customer = test::signUpPortalCustomer(m_shop->store.client(), kFreshNational);
        test::must(prefs().setText(prefkey::CustomerUserID, customer.id), "the customer");
        const auto openForm = [&]() -> app::ProfileForm* {
            auto* page = new ui::Page;
            auto* form = new app::ProfileForm(
                context(), IdentityKind::PortalCustomer, [] {}, page);
            (new QVBoxLayout(page))->addWidget(form);
            m_window->navigator->push(page);
            return QTest::qWaitFor([&] { return !form->state()->loading(); }, 5000) ? form : nullptr;
        };
        // The typed fields: the name, the city and the district (the phone is shown, not typed).
        const auto typedFields = [](const app::ProfileForm* form) {
            QList<ui::LabelledField*> fields;
            for (ui::LabelledField* field : form->findChildren<ui::LabelledField*>())
                if (!field->edit()->isReadOnly())
                    fields << field;
            return fields;
        };
        app::ProfileForm* form = openForm();
        QVERIFY(form && form->cityField());
        QCOMPARE(typedFields(form).size(), 3);
        for (ui::LabelledField* field : typedFields(form)) {
            paste(field->edit(), text);
            QCOMPARE(field->edit()->text(), text);
        }
        form->genderBox()->setCurrentIndex(1);
        emit form->genderBox()->activated(1);
        form->saveButton()->click();
        QTRY_VERIFY(!form->saveButton()->isBusy());
        const RowMap row = rowById(QStringLiteral("Customer_full_profile"), customer.id);
        for (const QString& column :
             {QStringLiteral("display_name"), QStringLiteral("city"), QStringLiteral("district")})
            QVERIFY2(row.text(column) == stored, qPrintable(column + QLatin1Char(' ') + snackText()));

        m_window->navigator->pop();
        QVERIFY((form = openForm()));
        for (ui::LabelledField* field : typedFields(form))
            QCOMPARE(field->edit()->text(), stored);
    }

    // The desktop's network printer: the address is stored exactly; a port the text cannot be
    // leaves the port typed before it, and the page closes saved.
    void desktopPrinterKeepsTheAddress_data() { addHostileValues(); }
    void desktopPrinterKeepsTheAddress()
    {
        using namespace receipts;
        QFETCH(QString, text);
        auto* picker = new DesktopPrinterPicker(context(), DesktopPrinterKind::Wifi, DevicePlatform::Windows,
                                                std::nullopt, ui::Theme::blue);
        QCoro::Task<QVariant> pushed = m_window->navigator->push(picker);
        const QString portBefore = picker->portField()->text();
        paste(picker->ipField(), text);
        QCOMPARE(picker->ipField()->text(), text);
        paste(picker->portField(), text);
        QCOMPARE(picker->portField()->text(), text);
        picker->saveButton()->click();
        QVERIFY2(closes(picker), qPrintable(snackText()));
        (void)test::run(std::move(pushed));
        const RowList rows =
            m_shop->store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs"))
                                   .select()
                                   .eq(QStringLiteral("platform"), QStringLiteral("windows")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("ip")), asStored(text));
        QCOMPARE(rows.first().value(QStringLiteral("port")).toString(), portBefore);
    }
};

QTEST_MAIN(HostileAccountsTest)
#include "HostileAccountsTest.moc"
