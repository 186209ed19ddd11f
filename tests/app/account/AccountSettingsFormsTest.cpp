#include "app/account/LoginInfoFormState.h"
#include "app/account/ProfileFormState.h"
#include "common/PasswordGate.h"
#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {
const QString kProfiles = QStringLiteral("users_full_profile");
const QString kPhone = QStringLiteral("+9647701234567");
} // namespace

// The three password fields as typed, and the form's message and outcome.
struct PasswordChange
{
    QString current;
    QString fresh;
    QString confirmation;
    QString message;
    bool changed = false;
};
Q_DECLARE_METATYPE(PasswordChange)

class AccountSettingsFormsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passwordChange_data()
    {
        QTest::addColumn<PasswordChange>("change");
        QTest::newRow("changed") << PasswordChange{.current = "Secret123",
                                                   .fresh = " NewPass99 ",
                                                   .confirmation = "NewPass99",
                                                   .message = "تم تحديث معلومات الدخول بنجاح",
                                                   .changed = true};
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
        QTest::newRow("no digit") << PasswordChange{.current = "Secret123",
                                                    .fresh = "NewPassXY",
                                                    .confirmation = "NewPassXY",
                                                    .message = "يفضل احتواءها على رقم"};
        QTest::newRow("wrong current password")
            << PasswordChange{.current = "Wrong1234",
                              .fresh = "NewPass99",
                              .confirmation = "NewPass99",
                              .message = "حدث خطأ: Invalid login credentials"};
    }
    void passwordChange()
    {
        QFETCH(PasswordChange, change);
        const auto& [current, fresh, confirmation, message, changed] = change;
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        LoginInfoFormState form(fx.context);
        const auto notices = test::noticesOf(&form);
        QSignalSpy closed(&form, &LoginInfoFormState::closeRequested);
        test::run(form.loadMerchantLoginEmail());
        QVERIFY(!form.loading());
        QCOMPARE(form.email(), QStringLiteral("9647701234567@") + fx.context.settings.loginEmailDomain);
        form.setCurrentPassword(current);
        form.setNewPassword(fresh);
        form.setConfirmPassword(confirmation);
        QCOMPARE(test::run(form.saveLoginInfo()), changed);
        QCOMPARE(notices->value(0), message);
        QCOMPARE(closed.size(), changed ? 1 : 0);
        QVERIFY(!form.saving());
        // Sign-in secret and gate digest always agree.
        const QString expected = changed ? QStringLiteral("NewPass99") : QStringLiteral("Secret123");
        QCOMPARE(fx.backend.m_auth.accounts.value(form.email()).password, expected);
        QCOMPARE(
            fx.backend.findRow(kProfiles, QStringLiteral("id"), id)->text(QStringLiteral("password_hash")),
            passwordDigest(expected));
    }

    void passwordChangeWithoutIdentityChangesNothing()
    {
        test::FakeContext fx;
        fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        LoginInfoFormState form(fx.context);
        test::run(form.loadMerchantLoginEmail());
        (void)fx.prefs.remove(prefkey::UserID);
        form.setCurrentPassword(QStringLiteral("Secret123"));
        form.setNewPassword(QStringLiteral("NewPass99"));
        form.setConfirmPassword(QStringLiteral("NewPass99"));
        const auto notices = test::noticesOf(&form);
        QVERIFY(!test::run(form.saveLoginInfo()));
        QCOMPARE(notices->value(0), QStringLiteral("حدث خطأ: لم يتم العثور على UserID"));
        QCOMPARE(fx.backend.m_auth.accounts.value(form.email()).password, QStringLiteral("Secret123"));
    }

    void profileLoadAndSave()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        RowMap* row = fx.backend.findRow(kProfiles, QStringLiteral("id"), id);
        row->insert(QStringLiteral("city"), QStringLiteral(" مدينة أخرى "));
        row->insert(QStringLiteral("gender"), QStringLiteral("غير ذلك"));
        ProfileFormState form(fx.context);
        test::run(form.loadMerchantProfile());
        QVERIFY(!form.loading());
        QCOMPARE(form.phoneText(), QStringLiteral("7701234567"));
        // A city that is no governorate leaves the drop-down empty and is written back unchanged.
        QVERIFY(!form.governorate());
        QCOMPARE(form.cityText(), QStringLiteral("مدينة أخرى"));
        form.setName(QStringLiteral(" اسم جديد "));
        QVERIFY(test::run(form.saveProfile()));
        const Query update = fx.backend.queriesOn(kProfiles, QueryKind::Update).first();
        QCOMPARE(update.values.text(QStringLiteral("display_name")), QStringLiteral("اسم جديد"));
        QCOMPARE(update.values.text(QStringLiteral("city")), QStringLiteral("مدينة أخرى"));
        QCOMPARE(update.values.text(QStringLiteral("gender")), QStringLiteral("غير ذلك"));
        // A stored-form phone is neither rewritten nor tested; no photo leaves the column alone.
        QVERIFY(!update.values.contains(QStringLiteral("phone")));
        QVERIFY(!update.values.contains(QStringLiteral("profile_image_base64")));
        QCOMPARE(fx.backend.queriesOn(QStringLiteral("Customer_full_profile")).size(), 0);
    }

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
        test::run(form.loadMerchantProfile());
        QCOMPARE(form.phoneText(), QStringLiteral("7701234567"));
        const bool saved = test::run(form.saveProfile());
        QCOMPARE(saved, holder.isEmpty());
        const QString phone =
            fx.backend.findRow(kProfiles, QStringLiteral("id"), id)->text(QStringLiteral("phone"));
        QCOMPARE(phone, holder.isEmpty() ? kPhone : QStringLiteral("07701234567"));
        QCOMPARE(notices->value(0), holder.isEmpty() ? QStringLiteral("تم تحديث الملف الشخصي بنجاح")
                                                     : QStringLiteral("رقم الهاتف مستخدم مسبقًا!"));
        QVERIFY(!form.saving());
    }

    void profileSaveRefusals_data()
    {
        QTest::addColumn<QString>("district");
        QTest::addColumn<bool>("failUpdate");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty district") << "  " << false << "يرجى ملء جميع الحقول المطلوبة";
        QTest::newRow("update fails") << "الكرادة" << true << "حدث خطأ أثناء الحفظ: offline";
    }
    void profileSaveRefusals()
    {
        QFETCH(QString, district);
        QFETCH(bool, failUpdate);
        QFETCH(QString, message);
        test::FakeContext fx;
        fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        ProfileFormState form(fx.context);
        test::run(form.loadMerchantProfile());
        form.setDistrict(district);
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

    void pickedPhotoIsSavedWithTheForm()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(kPhone, QStringLiteral("Secret123"));
        ProfileFormState form(fx.context);
        test::run(form.loadMerchantProfile());
        fx.picker.next = QByteArrayLiteral("jpeg");
        test::run(form.pickPhoto());
        QCOMPARE(fx.picker.asked.first().maxWidth, std::optional<int>(800));
        QCOMPARE(fx.picker.asked.first().quality, std::optional<int>(70));
        QVERIFY(fx.backend.findRow(kProfiles, QStringLiteral("id"), id)
                    ->value(QStringLiteral("profile_image_base64"))
                    .isNull());
        form.chooseGovernorate(QStringLiteral("النجف"));
        QVERIFY(test::run(form.saveProfile()));
        const RowMap* row = fx.backend.findRow(kProfiles, QStringLiteral("id"), id);
        QCOMPARE(row->text(QStringLiteral("profile_image_base64")),
                 QString::fromLatin1(QByteArrayLiteral("jpeg").toBase64()));
        QCOMPARE(row->text(QStringLiteral("city")), QStringLiteral("النجف"));
    }
};

QTEST_GUILESS_MAIN(AccountSettingsFormsTest)
#include "AccountSettingsFormsTest.moc"
