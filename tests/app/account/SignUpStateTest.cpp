/*
 * Drives the sign-up wizard through its three pages, phone and password, then the one-time code,
 * then the profile, and on to account creation and automatic sign-in, with fakes in place of the
 * backend, push service, preferences and photo picker. A test builds a Wizard, types into the flow
 * through its setters, runs a step's coroutine to its end and then reads the flow's state, its
 * notices and what the fakes recorded. Order matters: a code is checked after one was sent, and an
 * account is created only for a phone whose check succeeded. Fake statuses and failures have to be
 * set before the step that meets them. Tests with a _data partner run once for each row.
 */
#include "app/account/SignUpState.h"

#include "common/OtpClient.h"
#include "common/PasswordGate.h"
#include "support/FakeContext.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;
using Flow = SignUpState;

namespace {

// The phone as typed, ten digits beginning with 7. kStored is the same number with +964 in front,
// the form expected in the send request and in the tables. The sign-up e-mail uses those digits
// without the plus sign.
const QString kPhone = QStringLiteral("7701234567");
const QString kStored = QStringLiteral("+9647701234567");
const QString kProfiles = QStringLiteral("users_full_profile");
const QString kSettings = QStringLiteral("user_settings");

// Must stay equal to the proof inside the JSON that the fake function answers below, because tests
// compare the flow's proof and the one passed to sign-up with this constant.
const QString kProof = QStringLiteral("proof-of-the-code");

// A wizard on fakes whose one-time-code function accepts the code "123456", answering kProof.
struct Wizard
{
    Wizard()
    {
        // The lambda captures this and reads both statuses at call time, so a test can change
        // sendStatus or verifyStatus after construction. A Wizard must therefore stay where it was
        // built. A path other than /otp/send is answered as a code check.
        fx.backend.m_functions.answer = [this](const QString& subPath,
                                               const QJsonObject& body) -> Result<FunctionResponse> {
            if (subPath == QLatin1String("/otp/send"))
                return FunctionResponse{sendStatus, QByteArrayLiteral("limit")};
            // A wrong code still answers with verifyStatus, normally 200, and says valid false in
            // the body. That keeps a rejected code apart from a failed call, two cases with
            // different messages in codeCheck.
            const bool valid = body.value(QStringLiteral("code")).toString() == QLatin1String("123456");
            return FunctionResponse{
                verifyStatus, valid ? QByteArrayLiteral("{\"valid\":true,\"proof\":\"proof-of-the-code\"}")
                                    : QByteArrayLiteral("{\"valid\":false}")};
        };
        flow = std::make_unique<Flow>(fx.context, std::make_unique<OtpClient>(fx.backend));
        // A short tick lets the countdown from 60 finish in about 60 × 5 ms = 0.3 s. Tests that
        // read the starting value raise the interval to 60000 first, so that no tick falls between
        // the send and the check.
        flow->setTickInterval(5);
        flow->setPageMoveDuration(0); // the pages arrive at once unless a test watches them move
        notices = test::noticesOf(flow.get());
    }

    // Fills every page and walks to the last one.
    void reachLastPage()
    {
        // The password, name and district carry surrounding blanks on purpose, so that the
        // creation test can show they are trimmed in what is stored. A failed comparison in this
        // helper returns from the helper only, and the calling test carries on.
        flow->setPhoneText(kPhone);
        flow->setPasswordText(QStringLiteral("  Secret123  "));
        test::run(flow->requestCode());
        // Polls with the event loop running, so the helper does not rely on the page having
        // changed by the time requestCode's task ends. The code must not be confirmed before this
        // page is reached.
        QTRY_COMPARE(flow->page(), SignUpStep::Code);
        flow->setCodeText(QStringLiteral("123456"));
        test::run(flow->confirmOtpCode());
        QCOMPARE(flow->page(), SignUpStep::Profile);
        flow->setFullName(QStringLiteral(" علي حسن "));
        flow->setGovernorate(QStringLiteral("بابل"));
        flow->setDistrict(QStringLiteral(" الحلة "));
    }

    // Counts the recorded function calls whose path equals subPath exactly; each comparison adds 0
    // or 1.
    int otpCalls(const QString& subPath) const
    {
        int n = 0;
        for (const auto& call : fx.backend.m_functions.calls)
            n += call.first == subPath;
        return n;
    }

    // Declared before flow so that it is destroyed after it: the flow is built on fx.context, and
    // its OtpClient on fx.backend.
    test::FakeContext fx;
    int sendStatus = 200;
    int verifyStatus = 200;
    std::unique_ptr<Flow> flow;
    // Shared ownership keeps the collected notices readable independently of the flow. Tests look
    // at first, last or the count, so the order of arrival matters.
    std::shared_ptr<QStringList> notices;
};

} // namespace

// A code typed on the code page, the service's answer, and where the wizard stands afterwards.
struct CodeCheck
{
    // The rows name these members in designated initialisers, which must follow the declaration
    // order, and codeCheck unpacks them by position. Reordering or inserting a member means
    // changing both.
    QString code;
    int verifyStatus = 0;
    SignUpStep page = SignUpStep::PhoneAndPassword;
    // Left out of a row, this stays empty and means that no notice is expected.
    QString message;
    int verifyCalls = 0;
};
// Lets a whole CodeCheck travel as one column through addColumn and QFETCH. The macro has to stand
// at global scope, after the complete type.
Q_DECLARE_METATYPE(CodeCheck)

class SignUpStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstPageRules_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phoneError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both fine") << kPhone << "Secret123" << QString() << QString();
        QTest::newRow("nine digits") << "770123456"
                                     << "Secret123"
                                     << "الرقم يجب أن يكون 10 خانات" << QString();
        // Ten characters long, so the length rule passes and the rule on the first digit is the
        // one that answers. The nine-digit row above starts with 7 and meets only the length rule.
        QTest::newRow("leading zero cut to ten") << "0770123456"
                                                 << "Secret123"
                                                 << "يجب أن يبدأ بـ 7" << QString();
        QTest::newRow("short password") << kPhone << "Ab1" << QString() << "يجب أن تكون 8 أحرف على الأقل";
        // Nine letters satisfy the minimum of eight, which leaves the missing digit as the only
        // error. Despite its softer wording, this message blocks the send like the others.
        QTest::newRow("no digit") << kPhone << "Secretxyz" << QString() << "يفضل احتواءها على رقم";
    }
    void firstPageRules()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, phoneError);
        QFETCH(QString, passwordError);
        Wizard w;
        w.flow->setPhoneText(phone);
        w.flow->setPasswordText(password);
        const Flow::FieldErrors errors = w.flow->validatePage(SignUpStep::PhoneAndPassword);
        // A field without an entry yields an empty string, so an empty expected value means that
        // the field was accepted.
        QCOMPARE(errors.value(Flow::Phone), phoneError);
        QCOMPARE(errors.value(Flow::Password), passwordError);
        // For a rejected page the button itself is pressed as well: no table may be read and no
        // code sent, which shows that validation comes before any request.
        if (!errors.isEmpty()) {
            test::run(w.flow->requestCode());
            QVERIFY(w.fx.backend.queries.isEmpty());
            QCOMPARE(w.otpCalls(QStringLiteral("/otp/send")), 0);
        }
    }

    void sendingMovesToTheCodeAndStartsTheCountdown()
    {
        Wizard w;
        w.flow->setPhoneText(kPhone);
        w.flow->setPasswordText(QStringLiteral("Secret123"));
        // Replaces the 5 ms tick before the countdown starts; with the short one, the 60 read
        // below could already have dropped.
        w.flow->setTickInterval(60000);
        test::run(w.flow->requestCode());
        QTRY_COMPARE(w.flow->page(), SignUpStep::Code);
        QVERIFY(!w.flow->sending());
        QCOMPARE(w.fx.backend.m_functions.calls.first().second.value(QStringLiteral("phone")).toString(),
                 kStored);
        // The phone is checked by the button and again by the send: two reads of each table.
        QCOMPARE(w.fx.backend.queriesOn(kProfiles).size(), 2);
        // The portal customers' table is searched as well as the merchants', since a phone held in
        // either one is refused.
        QCOMPARE(w.fx.backend.queriesOn(QStringLiteral("Customer_full_profile")).size(), 2);
        QCOMPARE(w.flow->resendSeconds(), 60);
        QCOMPARE(w.flow->countdownText(), QStringLiteral("إعادة الإرسال خلال 60 ث"));
        QVERIFY(!w.flow->resendEnabled());
        QVERIFY(w.flow->countdownRunning());
    }

    // Sending and checking stay busy until the page they lead to has arrived; the page view
    // passes through the positions between the two pages on its way.
    void stepsWaitForThePageToArrive()
    {
        Wizard w;
        // Restores a real movement time in place of the fixture's zero; otherwise there would be
        // no interval between the page change and the arrival to observe.
        w.flow->setPageMoveDuration(450);
        w.flow->setTickInterval(60000);
        w.flow->setPhoneText(kPhone);
        w.flow->setPasswordText(QStringLiteral("Secret123"));
        // Typed before the code page is reached, so the second step can run straight after the
        // first. Sending must leave the text in place.
        w.flow->setCodeText(QStringLiteral("123456"));
        QList<double> seen;
        // Records each position the view reports, so that the loop can tell gradual movement from
        // a jump.
        connect(w.flow.get(), &Flow::pagePositionChanged, this, [&seen](double p) { seen.append(p); });
        const struct
        {
            std::function<QCoro::Task<void>()> step;
            std::function<bool()> busy;
            SignUpStep page;
        } steps[] = {
            {[&w] { return w.flow->sendSignUpCode(); }, [&w] { return w.flow->sending(); }, SignUpStep::Code},
            {[&w] { return w.flow->confirmOtpCode(); }, [&w] { return w.flow->verifying(); },
             SignUpStep::Profile},
        };
        for (const auto& s : steps) {
            seen.clear();
            QElapsedTimer clock;
            clock.start();
            // The coroutine starts at once and is held here unfinished, which lets the checks
            // below look at the flow in the middle of the step.
            auto task = s.step();
            // page() names the target as soon as the move begins, while pagePosition() still
            // travels towards it. The next two checks depend on that gap: the step is busy and the
            // position is below the target.
            QTRY_COMPARE(w.flow->page(), s.page);
            QVERIFY(s.busy());
            QVERIFY(w.flow->pagePosition() < double(int(s.page)));
            test::run(std::move(task));
            // The movement is set to 450 ms; asking for 400 leaves 50 ms of slack for timer
            // granularity while still proving that the step waited.
            QVERIFY(clock.elapsed() >= 400);
            QVERIFY(!s.busy());
            QCOMPARE(w.flow->pagePosition(), double(int(s.page)));
            const double from = double(int(s.page)) - 1;
            // At least two positions must lie well between the pages. For the code page, at
            // position 1, from is 0 and values strictly between 0.1 and 0.9 count, so a jump from
            // 0 to 1 gives none and fails.
            QVERIFY(std::count_if(seen.begin(), seen.end(),
                                  [from](double p) { return p > from + 0.1 && p < from + 0.9; }) >= 2);
        }
        // The back arrow moves the view the same way.
        w.flow->goBack();
        // Going back is a plain call, not a task: the page changes immediately and the position
        // follows, hence the timed wait on the next check.
        QCOMPARE(w.flow->page(), SignUpStep::Code);
        QTRY_COMPARE_WITH_TIMEOUT(w.flow->pagePosition(), 1.0, 2000);
    }

    void countdownRunsToZeroAndStops()
    {
        Wizard w;
        w.flow->setPhoneText(kPhone);
        w.flow->setPasswordText(QStringLiteral("Secret123"));
        test::run(w.flow->requestCode());
        // Waiting for the code page first matters, because the countdown is also not running
        // before the send and the next wait would pass at once.
        QTRY_COMPARE(w.flow->page(), SignUpStep::Code);
        QTRY_VERIFY_WITH_TIMEOUT(!w.flow->countdownRunning(), 5000);
        QCOMPARE(w.flow->resendSeconds(), 0);
        QCOMPARE(w.flow->countdownText(), QStringLiteral("يمكنك إعادة الإرسال الآن"));
        QVERIFY(w.flow->resendEnabled());
        // A resend checks the phone once and restarts at 60.
        w.flow->setTickInterval(60000);
        // Taken as a baseline because the first send already read the table. Calling
        // sendSignUpCode directly skips the button's own check, so the resend adds one read where
        // requestCode made two.
        const int reads = int(w.fx.backend.queriesOn(kProfiles).size());
        test::run(w.flow->sendSignUpCode());
        QCOMPARE(w.fx.backend.queriesOn(kProfiles).size(), reads + 1);
        QCOMPARE(w.otpCalls(QStringLiteral("/otp/send")), 2);
        QCOMPARE(w.flow->resendSeconds(), 60);
    }

    void sendRefusals_data()
    {
        QTest::addColumn<QString>("takenIn");     // table holding the phone, or empty
        QTest::addColumn<QString>("failingRead"); // table whose read fails, or empty
        QTest::addColumn<int>("sendStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("merchant holds the phone")
            << kProfiles << QString() << 200 << "رقم الهاتف مستخدم مسبقًا من قبل عميل أو تاجر!";
        // The phone is free in the merchants' table here, so this row passes only if the second
        // table is searched too.
        QTest::newRow("portal customer holds the phone")
            << "Customer_full_profile" << QString() << 200 << "رقم الهاتف مستخدم مسبقًا من قبل عميل أو تاجر!";
        QTest::newRow("read fails") << QString() << kProfiles << 200
                                    << "حدث خطأ أثناء التحقق: لا يوجد اتصال بالإنترنت";
        QTest::newRow("send refused") << QString() << QString() << 500
                                      << "فشل إرسال رمز التحقق: تعذر إتمام العملية، يرجى المحاولة مرة أخرى";
        QTest::newRow("too many codes")
            << QString() << QString() << 429 << "فشل إرسال رمز التحقق: محاولات كثيرة، حاول مرة أخرى بعد قليل";
    }
    void sendRefusals()
    {
        QFETCH(QString, takenIn);
        QFETCH(QString, failingRead);
        QFETCH(int, sendStatus);
        QFETCH(QString, message);
        Wizard w;
        w.sendStatus = sendStatus;
        // The row holds the stored form while the test types the short one, so the phone is found
        // only if the lookup converts it first.
        if (!takenIn.isEmpty())
            w.fx.backend.tables[takenIn].append(
                RowMap{{QStringLiteral("id"), QStringLiteral("x")}, {QStringLiteral("phone"), kStored}});
        // Failures are keyed by table and operation, here a select. Account creation uses the same
        // map with an insert key.
        if (!failingRead.isEmpty())
            w.fx.backend.failNext.insert(failingRead + QStringLiteral(":select"),
                                         Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
        w.flow->setPhoneText(kPhone);
        w.flow->setPasswordText(QStringLiteral("Secret123"));
        test::run(w.flow->requestCode());
        // Exactly one notice is expected, so a refusal must not be reported by both the button's
        // check and the send's.
        QTRY_COMPARE(w.notices->size(), 1);
        QCOMPARE(w.notices->first(), message);
        QCOMPARE(w.flow->page(), SignUpStep::PhoneAndPassword);
        QVERIFY(!w.flow->countdownRunning());
        QVERIFY(!w.flow->sending());
        // Rows with status 200 are stopped by the phone check and never reach the function. The
        // 500 and 429 rows pass that check, and the function itself refuses them after one call.
        QCOMPARE(w.otpCalls(QStringLiteral("/otp/send")), sendStatus == 200 ? 0 : 1);
    }

    void codeCheck_data()
    {
        QTest::addColumn<CodeCheck>("check");
        QTest::newRow("right code") << CodeCheck{
            .code = "123456", .verifyStatus = 200, .page = SignUpStep::Profile, .verifyCalls = 1};
        // 8 characters
        QTest::newRow("right code, blanks trimmed")
            << CodeCheck{.code = " 123456 ", .verifyStatus = 200, .page = SignUpStep::Code, .verifyCalls = 0};
        // Too short to be a code, so it is refused locally with a field error and costs no call to
        // the service.
        QTest::newRow("five digits never sent")
            << CodeCheck{.code = "12345", .verifyStatus = 200, .page = SignUpStep::Code, .verifyCalls = 0};
        QTest::newRow("wrong code") << CodeCheck{.code = "654321",
                                                 .verifyStatus = 200,
                                                 .page = SignUpStep::Code,
                                                 .message = "رمز التحقق غير صحيح أو منتهي",
                                                 .verifyCalls = 1};
        // The code is right here and in the next row; only the status differs, which shows that
        // the status is judged as well as the body.
        QTest::newRow("too many tries")
            << CodeCheck{.code = "123456",
                         .verifyStatus = 429,
                         .page = SignUpStep::Code,
                         .message = "فشل التحقق: محاولات كثيرة، حاول مرة أخرى بعد قليل",
                         .verifyCalls = 1};
        QTest::newRow("function fails")
            << CodeCheck{.code = "123456",
                         .verifyStatus = 500,
                         .page = SignUpStep::Code,
                         .message = "فشل التحقق: تعذر إتمام العملية، يرجى المحاولة مرة أخرى",
                         .verifyCalls = 1};
    }
    void codeCheck()
    {
        QFETCH(CodeCheck, check);
        const auto& [code, verifyStatus, page, message, verifyCalls] = check;
        Wizard w;
        w.verifyStatus = verifyStatus;
        w.flow->setPhoneText(kPhone);
        w.flow->setPasswordText(QStringLiteral("Secret123"));
        test::run(w.flow->requestCode());
        QTRY_COMPARE(w.flow->page(), SignUpStep::Code);
        w.flow->setCodeText(code);
        // Attached after the code is typed and before it is confirmed, so the last emission comes
        // from the confirmation.
        QSignalSpy errors(w.flow.get(), &Flow::fieldErrors);
        test::run(w.flow->confirmOtpCode());
        QCOMPARE(w.flow->page(), page);
        // value(0) gives an empty string when there was no notice, matching rows without a message
        // and avoiding an out-of-range read.
        QCOMPARE(w.notices->value(0), message);
        QCOMPARE(w.otpCalls(QStringLiteral("/otp/verify")), verifyCalls);
        // The verified phone and its proof appear together and only on success; a refused code
        // must leave both empty.
        QCOMPARE(w.flow->verifiedPhone().has_value(), page == SignUpStep::Profile);
        QCOMPARE(w.flow->phoneProof(), page == SignUpStep::Profile ? kProof : QString());
        QVERIFY(!w.flow->verifying());
        // Rows that make no call must explain themselves through the code field's error instead of
        // a notice.
        if (verifyCalls == 0)
            QCOMPARE(errors.last().first().value<Flow::FieldErrors>().value(Flow::Code),
                     QStringLiteral("أدخل 6 خانات"));
    }

    void backArrowWalksBackThenCloses()
    {
        Wizard w;
        w.reachLastPage();
        QSignalSpy closed(w.flow.get(), &Flow::closeRequested);
        w.flow->goBack();
        QCOMPARE(w.flow->page(), SignUpStep::Code);
        w.flow->goBack();
        QCOMPARE(w.flow->page(), SignUpStep::PhoneAndPassword);
        // Two steps back lead from the profile to the first page without asking to close. Only a
        // third one, with no page left behind it, emits closeRequested.
        QCOMPARE(closed.size(), 0);
        w.flow->goBack();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(w.flow->fullName(), QStringLiteral(" علي حسن ")); // going back keeps the fields
    }

    void lastPageRules()
    {
        Wizard w;
        // A single letter is rejected with the same kind of field error as the two empty fields,
        // so one pass reports all three.
        w.flow->setFullName(QStringLiteral("ع"));
        const Flow::FieldErrors errors = w.flow->validatePage(SignUpStep::Profile);
        QCOMPARE(errors.value(Flow::FullName), QStringLiteral("اكتب اسمك الكامل"));
        QCOMPARE(errors.value(Flow::Governorate), QStringLiteral("اختر محافظتك"));
        QCOMPARE(errors.value(Flow::District), QStringLiteral("اكتب منطقتك"));
        // Creation has to validate the page itself: calling it directly must not reach sign-up.
        test::run(w.flow->createAccount());
        QCOMPARE(w.fx.backend.m_auth.signUps, 0);
    }

    void createsTheAccountWithBothRows()
    {
        Wizard w;
        w.reachLastPage();
        QSignalSpy created(w.flow.get(), &Flow::accountCreated);
        test::run(w.flow->createAccount());
        QCOMPARE(created.size(), 1);
        // Built from the stored phone without its plus sign and the configured domain, so the test
        // follows the setting instead of fixing a domain.
        const QString email = QStringLiteral("9647701234567@") + w.fx.context.settings.loginEmailDomain;
        QCOMPARE(created.first().at(0).toString(), email);
        QCOMPARE(created.first().at(1).toString(), QStringLiteral("Secret123")); // trimmed
        QVERIFY(!w.flow->creating());

        const auto account = w.fx.backend.m_auth.accounts.value(email);
        QCOMPARE(account.password, QStringLiteral("Secret123"));
        // The proof must reach sign-up unchanged, and exactly once.
        QCOMPARE(w.fx.backend.m_auth.signUpProofs, QStringList{kProof}); // what the code's check answered
        const RowList& profiles = w.fx.backend.tables[kProfiles];
        QCOMPARE(profiles.size(), 1);
        const RowMap& p = profiles.first();
        QCOMPARE(p.text(QStringLiteral("id")), account.id);
        // The push identifier column carries the account's own id, the same id used for the push
        // login checked at the end.
        QCOMPARE(p.text(QStringLiteral("onesignal_player_id")), account.id);
        QCOMPARE(p.text(QStringLiteral("phone")), kStored);
        QCOMPARE(p.text(QStringLiteral("email")), email);
        QCOMPARE(p.text(QStringLiteral("display_name")), QStringLiteral("علي حسن"));
        QCOMPARE(p.text(QStringLiteral("district")), QStringLiteral("الحلة"));
        // The governorate chosen on the last page is stored under city, while the district keeps
        // its own column.
        QCOMPARE(p.text(QStringLiteral("city")), QStringLiteral("بابل"));
        QVERIFY(!p.contains(QStringLiteral("gender")));
        // The profile row holds the digest of the trimmed password, so trimming has to happen
        // before hashing.
        QCOMPARE(p.text(QStringLiteral("password_hash")), passwordDigest(QStringLiteral("Secret123")));
        // An exact timestamp can match only when creation takes its time from the test's context
        // and not from the running system clock.
        QCOMPARE(p.text(QStringLiteral("created_at")), QStringLiteral("2025-07-15T10:00:00.000"));
        QVERIFY(!p.contains(QStringLiteral("profile_image_base64")));

        // What was sent: the user id and the eight switches off; the rest is the backend's.
        const auto inserts = w.fx.backend.queriesOn(kSettings, QueryKind::Insert);
        QCOMPARE(inserts.size(), 1);
        const RowMap& settings = inserts.first().rows.first();
        QCOMPARE(settings.text(QStringLiteral("user_id")), account.id);
        QCOMPARE(settings.size(), 9);
        // Starts at 1 because user_id is expected in position 0; with nine columns in all, indexes
        // 1 to 8 are the switches. Sending another column first would break this loop.
        for (int i = 1; i < settings.size(); ++i)
            QCOMPARE(settings.valueAt(i), QVariant(false));
        QVERIFY(!settings.contains(QStringLiteral("keep_due_days_enabled")));
        QCOMPARE(w.fx.push.logins, QStringList{account.id});
    }

    void photoIsStoredAsBase64()
    {
        Wizard w;
        // The first byte lies outside ASCII, so treating the image as text before encoding it
        // would change the result.
        w.fx.picker.next = QByteArrayLiteral("\x89PNG-bytes");
        test::run(w.flow->pickPhoto());
        QCOMPARE(w.fx.picker.asked.first().quality, std::optional<int>(85));
        // The photo is picked before the pages are walked, so it also has to survive sending,
        // checking and moving between pages.
        w.reachLastPage();
        test::run(w.flow->createAccount());
        QCOMPARE(w.fx.backend.tables[kProfiles].first().text(QStringLiteral("profile_image_base64")),
                 QString::fromLatin1(QByteArrayLiteral("\x89PNG-bytes").toBase64()));
    }

    // A failed insert after the auth account exists used to lock the phone out for good.
    void retryCompletesAHalfCreatedAccount_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("profile insert fails") << kProfiles;
        // Here the profile row already exists when the failure comes, so the retry must add the
        // settings without a second profile. In the row above, both inserts are still to be done.
        QTest::newRow("settings insert fails") << kSettings;
    }
    void retryCompletesAHalfCreatedAccount()
    {
        QFETCH(QString, failing);
        Wizard w;
        w.reachLastPage();
        w.fx.backend.failNext.insert(failing + QStringLiteral(":insert"),
                                     Error{QStringLiteral("08006"), QStringLiteral("connection lost"), {}});
        QSignalSpy created(w.flow.get(), &Flow::accountCreated);
        test::run(w.flow->createAccount());
        QCOMPARE(created.size(), 0);
        QCOMPARE(w.notices->last(),
                 QStringLiteral("تعذر إنشاء الحساب: تعذر إتمام العملية، يرجى المحاولة مرة أخرى"));
        // The account outlives the failed insert, which is the half-created state that the retry
        // starts from.
        QCOMPARE(w.fx.backend.m_auth.accounts.size(), 1);

        // The second press has to reuse the existing account: there is still one account, one row
        // in each table, and both rows carry its id.
        test::run(w.flow->createAccount());
        QCOMPARE(created.size(), 1);
        QCOMPARE(w.fx.backend.m_auth.accounts.size(), 1);
        QCOMPARE(w.fx.backend.tables[kProfiles].size(), 1);
        QCOMPARE(w.fx.backend.tables[kSettings].size(), 1);
        const QString id = w.fx.backend.m_auth.accounts.begin()->id;
        QCOMPARE(w.fx.backend.tables[kProfiles].first().text(QStringLiteral("id")), id);
        QCOMPARE(w.fx.backend.tables[kSettings].first().text(QStringLiteral("user_id")), id);
    }

    // Someone else's account under that e-mail stays theirs: without its password nothing is added.
    void retryWithoutThePasswordIsRefused()
    {
        Wizard w;
        w.reachLastPage();
        const QString email = QStringLiteral("9647701234567@") + w.fx.context.settings.loginEmailDomain;
        // The same e-mail with a different password, so the account cannot be taken over by
        // signing in, unlike the half-created one above.
        w.fx.backend.m_auth.accounts.insert(email, {QStringLiteral("other"), QStringLiteral("Another99")});
        test::run(w.flow->createAccount());
        QCOMPARE(w.notices->last(), QStringLiteral("تعذر إنشاء الحساب: رقم الهاتف مستخدم مسبقًا!"));
        QVERIFY(w.fx.backend.tables[kProfiles].isEmpty());
        QVERIFY(w.fx.backend.tables[kSettings].isEmpty());
    }

    // Another phone forgets the verification and its proof, even when the verified one is typed
    // again.
    void onlyTheVerifiedPhoneGetsAnAccount()
    {
        Wizard w;
        w.reachLastPage();
        w.flow->setPhoneText(kPhone); // the same phone keeps them
        QCOMPARE(w.flow->phoneProof(), kProof);
        w.flow->setPhoneText(QStringLiteral("7809999999"));
        QVERIFY(!w.flow->verifiedPhone());
        QVERIFY(w.flow->phoneProof().isEmpty());
        // Both attempts are refused: first with a phone that was never verified, then with the
        // original typed again, because its verification was dropped by the change and is not
        // restored.
        test::run(w.flow->createAccount());
        w.flow->setPhoneText(kPhone);
        test::run(w.flow->createAccount());
        QCOMPARE(w.fx.backend.m_auth.signUps, 0);
        QCOMPARE(w.notices->last(), QStringLiteral("تعذر إنشاء الحساب: لم يتم التحقق من رقم الهاتف"));
    }

    void pushFailureDoesNotStopTheCreation()
    {
        Wizard w;
        // Makes the push login fail. Creation must still announce success, since that login is not
        // a condition for having an account.
        w.fx.push.fail = true;
        w.reachLastPage();
        QSignalSpy created(w.flow.get(), &Flow::accountCreated);
        test::run(w.flow->createAccount());
        QCOMPARE(created.size(), 1);
    }

    void autoLoginStoresTheIdentity()
    {
        Wizard w;
        w.reachLastPage();
        test::run(w.flow->createAccount());
        const QString email = QStringLiteral("9647701234567@") + w.fx.context.settings.loginEmailDomain;
        QSignalSpy signedIn(w.flow.get(), &Flow::signedIn);
        w.fx.backend.m_auth.session.reset(); // the sign-in step runs too
        test::run(w.flow->autoLoginAfterSignUp(email, QStringLiteral("Secret123")));
        QCOMPARE(signedIn.size(), 1);
        QVERIFY(w.fx.prefs.flag(QStringLiteral("isLoggedIn")));
        // The stored UserID must be the id the sign-up produced, so later code reading the
        // preferences finds the same account.
        QCOMPARE(w.fx.prefs.text(QStringLiteral("UserID")), w.fx.backend.m_auth.accounts.value(email).id);
        QVERIFY(!w.flow->signingIn());
    }

    void autoLoginOfANonMerchantFails()
    {
        Wizard w;
        const QString email = QStringLiteral("9647701234567@x");
        // The account exists with the right password but has no profile row, so the credentials
        // match and the refusal comes from the missing merchant profile. No UserID may be left in
        // the preferences.
        w.fx.backend.m_auth.accounts.insert(email, {QStringLiteral("c1"), QStringLiteral("Secret123")});
        QSignalSpy failed(w.flow.get(), &Flow::autoLoginFailed);
        test::run(w.flow->autoLoginAfterSignUp(email, QStringLiteral("Secret123")));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(w.notices->last(), QStringLiteral("تعذر تسجيل الدخول التلقائي: هذا الحساب غير مسجل كتاجر."));
        QVERIFY(!w.fx.prefs.contains(QStringLiteral("UserID")));
    }

    // Closing the wizard while a request runs leaves the request to end on its own.
    void closingWhileSendingIsSafe()
    {
        Wizard w;
        w.flow->setPhoneText(kPhone);
        w.flow->setPasswordText(QStringLiteral("Secret123"));
        // The task is kept outside the flow, so it can be run to its end after reset() has
        // destroyed the flow. There is no comparison: the test passes when the task finishes
        // without touching the destroyed object.
        auto task = w.flow->sendSignUpCode();
        w.flow.reset();
        test::run(std::move(task));
    }
};

// Runs the tests on a core application without a GUI, which still supplies the event loop that
// timers and coroutines need. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(SignUpStateTest)
#include "SignUpStateTest.moc"
