/*
 * Drives the login-info and profile forms of the account settings without widgets, against an
 * in-memory backend and preference store. A test seeds a merchant or customer row, builds the form
 * on the fixture's context, runs its load, sets fields, runs its save, and then reads the result
 * back from the backend's tables and its log of queries. The form's boolean result, its first
 * notice and its close request are compared as well, so a refusal has to be visible to the user
 * and leave the stored data alone. Loading comes before saving throughout, as the save starts from
 * what the load put in the fields.
 */
#include "app/account/AccountIdentity.h"
#include "app/account/LoginInfoFormState.h"
#include "app/account/ProfileFormState.h"
#include "common/Identity.h"
#include "common/PasswordGate.h"
#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {
const QString kProfiles = QStringLiteral("users_full_profile");
// The phone in stored form. The merchant form shows it as 7701234567, and the login email uses it
// without the plus sign, as 9647701234567@ and the configured domain.
const QString kPhone = QStringLiteral("+9647701234567");
} // namespace

// The three password fields as typed, and the form's message and outcome.
struct PasswordChange
{
    QString current;
    QString fresh;
    QString confirmation;
    QString message;
    // Rows that leave this out expect a refusal, so a new success row has to set it explicitly.
    bool changed = false;
};
// Lets QVariant carry the struct, which is how the data table hands it to QFETCH. The macro
// specialises a Qt template, so it stands at global scope, and the struct stays outside the
// unnamed namespace above.
Q_DECLARE_METATYPE(PasswordChange)

// An error of the store and the text the merchant reads for it.
struct StoreError
{
    QString code;
    QString message;
    QString shown;
};
Q_DECLARE_METATYPE(StoreError)

class AccountSettingsFormsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The store speaks English and in codes; none of it reaches the merchant.
    void errorTexts_data()
    {
        // QFETCH looks the column up by this name at run time, so it has to match the variable
        // fetched in errorTexts.
        QTest::addColumn<StoreError>("error");
        // Fallback shared by the last two rows: an unlisted code and an empty code both end in
        // this general text, not in the store's own message.
        const QString general = QStringLiteral("تعذر إتمام العملية، يرجى المحاولة مرة أخرى");
        QTest::newRow("wrong password")
            << StoreError{"invalid_credentials", "Invalid login credentials", "كلمة المرور غير صحيحة"};
        QTest::newRow("account exists")
            << StoreError{"user_already_exists", "User already registered", "رقم الهاتف مستخدم مسبقًا!"};
        QTest::newRow("no session") << StoreError{"session_not_found", "Auth session missing!",
                                                  "المستخدم غير مسجل دخول"};
        // A bare HTTP status is handled like the missing session above: both tell the merchant
        // that nobody is signed in.
        QTest::newRow("unauthorised") << StoreError{"401", "JWT expired", "المستخدم غير مسجل دخول"};
        QTest::newRow("offline") << StoreError{"network", "Connection refused", "لا يوجد اتصال بالإنترنت"};
        QTest::newRow("unknown code") << StoreError{"23514", "new row violates check constraint", general};
        QTest::newRow("no code") << StoreError{"", "Something broke", general};
    }
    void errorTexts()
    {
        QFETCH(StoreError, error);
        QCOMPARE(errorText(Error{error.code, error.message, {}}), error.shown);
    }

    // The refused rows each break one condition and keep the other fields valid, so the expected
    // message can come from one check alone.
    void passwordChange_data()
    {
        QTest::addColumn<PasswordChange>("change");
        // The blanks around the new password are deliberate. " NewPass99 " matches "NewPass99"
        // only after trimming, and the sign-in that works afterwards is the trimmed one.
        QTest::newRow("changed") << PasswordChange{.current = "Secret123",
                                                   .fresh = " NewPass99 ",
                                                   .confirmation = "NewPass99",
                                                   .message = "تم تحديث معلومات الدخول بنجاح",
                                                   .changed = true};
        // Two blanks count as an empty field, so the merchant is asked to fill in the fields and
        // not told of a mismatch.
        QTest::newRow("empty field") << PasswordChange{.current = "Secret123",
                                                       .fresh = "NewPass99",
                                                       .confirmation = "  ",
                                                       .message = "يرجى ملء جميع الحقول"};
        QTest::newRow("mismatch") << PasswordChange{.current = "Secret123",
                                                    .fresh = "NewPass99",
                                                    .confirmation = "NewPass98",
                                                    .message = "كلمة المرور الجديدة غير متطابقة"};
        // The new password must pass the same rule as at sign-up.
        QTest::newRow("too short") << PasswordChange{.current = "Secret123",
                                                     .fresh = "Ab1",
                                                     .confirmation = "Ab1",
                                                     .message = "يجب أن تكون 8 أحرف على الأقل"};
        // Nine letters are long enough, so the missing digit alone is what refuses this one.
        QTest::newRow("no digit") << PasswordChange{.current = "Secret123",
                                                    .fresh = "NewPassXY",
                                                    .confirmation = "NewPassXY",
                                                    .message = "يفضل احتواءها على رقم"};
        // Wrong1234 is well formed and the new password is acceptable, so the refusal has to come
        // from checking the current password. The text is the form's own prefix followed by the
        // translation of invalid_credentials tested above.
        QTest::newRow("wrong current password")
            << PasswordChange{.current = "Wrong1234",
                              .fresh = "NewPass99",
                              .confirmation = "NewPass99",
                              .message = "حدث خطأ: كلمة المرور غير صحيحة"};
    }
    void passwordChange()
    {
        QFETCH(PasswordChange, change);
        // The names bind by position in the struct, so reordering the members of PasswordChange
        // would silently swap the strings here.
        const auto& [current, fresh, confirmation, message, changed] = change;
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        LoginInfoFormState form(fx.context);
        // Connected before the load, so comparing value(0) with the save's message also shows that
        // loading emitted no notice of its own.
        const auto notices = test::noticesOf(&form);
        QSignalSpy closed(&form, &LoginInfoFormState::closeRequested);
        test::run(form.loadLoginEmail());
        QVERIFY(!form.loading());
        // The email is derived from the phone: +9647701234567 loses its plus sign and gains the
        // domain from the context's settings.
        QCOMPARE(form.email(), QStringLiteral("9647701234567@") + fx.context.settings.loginEmailDomain);
        form.setCurrentPassword(current);
        form.setNewPassword(fresh);
        form.setConfirmPassword(confirmation);
        QCOMPARE(test::run(form.saveLoginInfo()), changed);
        // value(0) gives an empty string when nothing was emitted, so a missing notice fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(notices->value(0), message);
        // A refusal leaves the form open, so the merchant can correct the fields.
        QCOMPARE(closed.size(), changed ? 1 : 0);
        QVERIFY(!form.saving());
        // Sign-in secret and gate digest always agree.
        const QString expected = changed ? QStringLiteral("NewPass99") : QStringLiteral("Secret123");
        // The fake's accounts are keyed by login email. A refused change must leave the old
        // password usable here as well as in the digest checked next.
        QCOMPARE(fx.backend.m_auth.accounts.value(form.email()).password, expected);
        QCOMPARE(
            fx.backend.findRow(kProfiles, QStringLiteral("id"), id)->text(QStringLiteral("password_hash")),
            passwordDigest(expected));
    }

    // The stored user id is removed after the email has loaded, so the fields and the current
    // password are valid and the missing identity is the one reason to refuse. The account's
    // password must still be the old one, which means the identity is needed before the sign-in
    // secret is touched.
    void passwordChangeWithoutIdentityChangesNothing()
    {
        test::FakeContext fx;
        fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        LoginInfoFormState form(fx.context);
        test::run(form.loadLoginEmail());
        (void)fx.prefs.remove(prefkey::UserID);
        form.setCurrentPassword(QStringLiteral("Secret123"));
        form.setNewPassword(QStringLiteral("NewPass99"));
        form.setConfirmPassword(QStringLiteral("NewPass99"));
        const auto notices = test::noticesOf(&form);
        QVERIFY(!test::run(form.saveLoginInfo()));
        // The form's error prefix followed by the name of the missing key.
        QCOMPARE(notices->value(0), QStringLiteral("حدث خطأ: لم يتم العثور على UserID"));
        QCOMPARE(fx.backend.m_auth.accounts.value(form.email()).password, QStringLiteral("Secret123"));
    }

    // Loads a row holding values the form does not offer and saves it after changing just the
    // name. The update is then inspected column by column, because a column left out and a column
    // written back unchanged would look the same in the table.
    void profileLoadAndSave()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        // findRow gives a pointer into the fake's table, so the inserts below alter the row that
        // the form is about to load.
        RowMap* row = fx.backend.findRow(kProfiles, QStringLiteral("id"), id);
        row->insert(QStringLiteral("city"), QStringLiteral(" مدينة أخرى "));
        // Differs from both genders used in profileGender, and must still survive a load and save.
        row->insert(QStringLiteral("gender"), QStringLiteral("غير ذلك"));
        ProfileFormState form(fx.context);
        test::run(form.loadProfile());
        QVERIFY(!form.loading());
        // The country prefix is dropped for display: +9647701234567 becomes 7701234567.
        QCOMPARE(form.phoneText(), QStringLiteral("7701234567"));
        // A city that is no governorate leaves the drop-down empty and is written back unchanged.
        QVERIFY(!form.governorate());
        // The blanks stored around the city are gone on loading, and the update further down
        // carries the trimmed text too.
        QCOMPARE(form.cityText(), QStringLiteral("مدينة أخرى"));
        form.setName(QStringLiteral(" اسم جديد "));
        QVERIFY(test::run(form.saveProfile()));
        // Takes the first recorded update and checks the values sent. The name typed with blanks
        // around it goes out trimmed.
        const Query update = fx.backend.queriesOn(kProfiles, QueryKind::Update).first();
        QCOMPARE(update.values.text(QStringLiteral("display_name")), QStringLiteral("اسم جديد"));
        QCOMPARE(update.values.text(QStringLiteral("city")), QStringLiteral("مدينة أخرى"));
        QCOMPARE(update.values.text(QStringLiteral("gender")), QStringLiteral("غير ذلك"));
        // A stored-form phone is neither rewritten nor tested; no photo leaves the column alone.
        QVERIFY(!update.values.contains(QStringLiteral("phone")));
        QVERIFY(!update.values.contains(QStringLiteral("profile_image_base64")));
        // The uniqueness test looks for a phone among customers too, so no query on this table
        // shows that the test was skipped for an unchanged phone.
        QCOMPARE(fx.backend.queriesOn(QStringLiteral("Customer_full_profile")).size(), 0);
    }

    // The customer's phone is its account's: the form shows it as kept, tests it against no rule,
    // and writes no other.
    void aCustomersPhoneIsShownAsKeptAndSavedUntested_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::newRow("the stored form") << QStringLiteral("+9647501112222");
        // Local digits with spaces, which would have to be rewritten if the customer's phone went
        // through the merchant's handling.
        QTest::newRow("a form the phone rule refuses") << QStringLiteral("0750 111 2222");
    }
    void aCustomersPhoneIsShownAsKeptAndSavedUntested()
    {
        QFETCH(QString, kept);
        test::FakeContext fx;
        const QString id = QStringLiteral("customer-1");
        // The fixture's helper makes merchants, so the customer's row is put into its table by
        // hand and the identity is stored separately below.
        fx.backend.tables[QStringLiteral("Customer_full_profile")].append(
            RowMap{{QStringLiteral("id"), id},
                   {QStringLiteral("phone"), kept},
                   {QStringLiteral("display_name"), QStringLiteral("زبون")},
                   {QStringLiteral("city"), QStringLiteral("بغداد")},
                   {QStringLiteral("district"), QStringLiteral("الكرادة")}});
        QVERIFY(storeCustomerIdentity(fx.prefs, id).ok());
        // The identity kind selects the table: this form reads and updates Customer_full_profile,
        // while the forms built without it work on the merchants' table.
        ProfileFormState form(fx.context, IdentityKind::PortalCustomer);
        const auto notices = test::noticesOf(&form);
        test::run(form.loadProfile());
        // Compared with the stored text as it is, prefix and spaces included, unlike the
        // merchant's phone, which is cut to ten digits.
        QCOMPARE(form.phoneText(), kept);
        form.setName(QStringLiteral("زبون جديد"));
        QVERIFY(test::run(form.saveProfile()));
        QCOMPARE(notices->value(0), QStringLiteral("تم تحديث الملف الشخصي بنجاح"));
        const Query update =
            fx.backend.queriesOn(QStringLiteral("Customer_full_profile"), QueryKind::Update).first();
        QCOMPARE(update.values.text(QStringLiteral("display_name")), QStringLiteral("زبون جديد"));
        QVERIFY(!update.values.contains(QStringLiteral("phone")));
    }

    // The merchant's row holds 07701234567, which the form turns into +9647701234567 on saving.
    // That new form may already belong to a row in either profile table, and both cases must
    // refuse the save.
    void oldFormPhoneIsRewrittenAfterTheUniquenessTest_data()
    {
        QTest::addColumn<QString>("holder"); // table holding the new stored phone, or empty
        QTest::newRow("free") << QString();
        QTest::newRow("another merchant") << kProfiles;
        QTest::newRow("a portal customer") << QStringLiteral("Customer_full_profile");
    }
    void oldFormPhoneIsRewrittenAfterTheUniquenessTest()
    {
        QFETCH(QString, holder);
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("07701234567"), QStringLiteral("Secret123"));
        if (!holder.isEmpty())
            fx.backend.tables[holder].append(
                RowMap{{QStringLiteral("id"), QStringLiteral("other")}, {QStringLiteral("phone"), kPhone}});
        ProfileFormState form(fx.context);
        const auto notices = test::noticesOf(&form);
        test::run(form.loadProfile());
        // The old form loses its leading 0, so it shows the same ten digits as the stored form
        // does. The rewrite therefore happens on a plain save, without the merchant editing the
        // phone.
        QCOMPARE(form.phoneText(), QStringLiteral("7701234567"));
        const bool saved = test::run(form.saveProfile());
        QCOMPARE(saved, holder.isEmpty());
        const QString phone =
            fx.backend.findRow(kProfiles, QStringLiteral("id"), id)->text(QStringLiteral("phone"));
        // A refused save leaves the old form in the row, so the phone is not half converted.
        QCOMPARE(phone, holder.isEmpty() ? kPhone : QStringLiteral("07701234567"));
        QCOMPARE(notices->value(0), holder.isEmpty() ? QStringLiteral("تم تحديث الملف الشخصي بنجاح")
                                                     : QStringLiteral("رقم الهاتف مستخدم مسبقًا!"));
        QVERIFY(!form.saving());
    }

    // A gender is the merchant's to give: the form never puts one in the row by itself.
    void profileGender_data()
    {
        // A QVariant and not a string, because an invalid value stands for a row without the
        // column, which an empty string could not express.
        QTest::addColumn<QVariant>("stored");
        // Empty means that setGender is not called at all, not that it is called with an empty
        // text.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QVariant>("written"); // invalid: the save leaves the column alone
        QTest::newRow("none, none chosen") << QVariant() << QString() << QVariant();
        QTest::newRow("none, one chosen") << QVariant() << "أنثى" << QVariant(QStringLiteral("أنثى"));
        // A known gender is sent again on saving even when untouched; the column is left out only
        // when the form holds none.
        QTest::newRow("stored, kept")
            << QVariant(QStringLiteral("ذكر")) << QString() << QVariant(QStringLiteral("ذكر"));
        QTest::newRow("stored, changed")
            << QVariant(QStringLiteral("ذكر")) << "أنثى" << QVariant(QStringLiteral("أنثى"));
    }
    void profileGender()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, chosen);
        QFETCH(QVariant, written);
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        RowMap* row = fx.backend.findRow(kProfiles, QStringLiteral("id"), id);
        // Clears whatever gender the fixture gave the row, so that the row starts from exactly
        // what the table says.
        row->remove(QStringLiteral("gender"));
        if (stored.isValid())
            row->insert(QStringLiteral("gender"), stored);
        ProfileFormState form(fx.context);
        test::run(form.loadProfile());
        QCOMPARE(form.gender().has_value(), stored.isValid());
        if (!chosen.isEmpty())
            form.setGender(chosen);
        QVERIFY(test::run(form.saveProfile()));
        const Query update = fx.backend.queriesOn(kProfiles, QueryKind::Update).first();
        QCOMPARE(update.values.contains(QStringLiteral("gender")), written.isValid());
        if (written.isValid())
            QCOMPARE(update.values.text(QStringLiteral("gender")), written.toString());
    }

    void profileSaveRefusals_data()
    {
        QTest::addColumn<QString>("district");
        QTest::addColumn<bool>("failUpdate");
        QTest::addColumn<QString>("message");
        // Blanks do not count as a district.
        QTest::newRow("empty district") << "  " << false << "يرجى ملء جميع الحقول المطلوبة";
        // The district is valid here, so the save gets as far as the update. The merchant reads
        // the form's prefix and the translated network error, not the store's word "offline".
        QTest::newRow("update fails") << "الكرادة" << true << "حدث خطأ أثناء الحفظ: لا يوجد اتصال بالإنترنت";
    }
    void profileSaveRefusals()
    {
        QFETCH(QString, district);
        QFETCH(bool, failUpdate);
        QFETCH(QString, message);
        test::FakeContext fx;
        fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        ProfileFormState form(fx.context);
        test::run(form.loadProfile());
        form.setDistrict(district);
        // The key is the table name and the kind of query. It is set after the load and names the
        // update, so reads during the save still succeed.
        if (failUpdate)
            fx.backend.failNext.insert(kProfiles + QStringLiteral(":update"),
                                       Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
        const auto notices = test::noticesOf(&form);
        QSignalSpy closed(&form, &ProfileFormState::closeRequested);
        QVERIFY(!test::run(form.saveProfile()));
        QCOMPARE(notices->value(0), message);
        QCOMPARE(closed.size(), 0);
        QVERIFY(!form.saving());
    }

    // Picking a photo changes just the form; the row receives it on saving, together with the
    // other fields.
    void pickedPhotoIsSavedWithTheForm()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        ProfileFormState form(fx.context);
        test::run(form.loadProfile());
        fx.picker.next = QByteArrayLiteral("jpeg");
        test::run(form.pickPhoto());
        // The profile form asks the picker for a reduced picture, unlike the account sheet's photo
        // change, which passes no limits.
        QCOMPARE(fx.picker.asked.first().maxWidth, std::optional<int>(800));
        QCOMPARE(fx.picker.asked.first().quality, std::optional<int>(70));
        // Still null after the pick, so leaving the form at this point would keep the stored
        // photo.
        QVERIFY(fx.backend.findRow(kProfiles, QStringLiteral("id"), id)
                    ->value(QStringLiteral("profile_image_base64"))
                    .isNull());
        form.chooseGovernorate(QStringLiteral("النجف"));
        QVERIFY(test::run(form.saveProfile()));
        const RowMap* row = fx.backend.findRow(kProfiles, QStringLiteral("id"), id);
        // The column holds Base64 text and not raw bytes: "jpeg" is stored as "anBlZw==".
        QCOMPARE(row->text(QStringLiteral("profile_image_base64")),
                 QString::fromLatin1(QByteArrayLiteral("jpeg").toBase64()));
        QCOMPARE(row->text(QStringLiteral("city")), QStringLiteral("النجف"));
    }
};

// These tests create no widgets, so a core application with an event loop is enough. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AccountSettingsFormsTest)
#include "AccountSettingsFormsTest.moc"
