// One-time codes of the embedded store reach the person at the machine: start-up hands the data
// backend's codes to the desktop notices, and a system without a notification area shows them in
// the window.
#include "app/account/SignUpState.h"
#include "app/startup/AppBootstrap.h"
#include "app/startup/BackendConnection.h"
#include "app/startup/LocalBackendFactory.h"
#include "common/OtpClient.h"
#include "platform/DesktopNotifications.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QRegularExpression>
#include <QTest>

using namespace velto;
using namespace velto::app;
using velto::test::shoot;

namespace {

const QString kNational = QStringLiteral("7701234567");

} // namespace

class OtpNoticeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::Theme::installFonts(); }

    // The data backend that start-up makes delivers the code of a sign-up to the notices, and
    // that code is the one the store accepts. No other log than the "otp" channel carries it.
    void theSignUpCodeReachesTheNotices()
    {
        test::DiagCapture diag;
        test::StoreFixture store;
        BuildSettings settings;
        settings.dataFile = store.path();
        test::FakePreferenceStore prefs;
        test::FakeDesktopNotifications notices;
        LocalBackendFactory factory(prefs, store.clock, &notices);
        auto data = test::run(connectDataBackend(factory, settings));
        QVERIFY2(data.ok(), qPrintable(data.ok() ? QString() : data.error().toString()));
        std::unique_ptr<BackendClient> backend = std::move(*data);
        AppContext context(*backend, prefs, store.clock);

        SignUpState flow(context, std::make_unique<OtpClient>(*backend));
        flow.setPhoneText(kNational);
        flow.setPasswordText(QStringLiteral("Secret123"));
        test::run(flow.requestCode());
        QTRY_COMPARE(flow.page(), SignUpStep::Code);

        QCOMPARE(notices.notices.size(), 1);
        QCOMPARE(notices.notices[0].title, QStringLiteral("رمز التحقق"));
        const QRegularExpression body(QStringLiteral("^رمز التحقق لرقم 07701234567 هو: (\\d{6})$"));
        const auto match = body.match(notices.notices[0].body);
        QVERIFY2(match.hasMatch(), qPrintable(notices.notices[0].body));
        const QString code = match.captured(1);

        flow.setCodeText(code);
        test::run(flow.confirmOtpCode());
        QCOMPARE(flow.page(), SignUpStep::Profile);

        const QRegularExpression alone(QStringLiteral("(?<!\\d)%1(?!\\d)").arg(code));
        for (qsizetype i = 0; i < diag.lines.size(); ++i)
            QVERIFY2(diag.channels[i] == QLatin1String("otp") || !diag.lines[i].contains(alone),
                     qPrintable(diag.lines[i]));
    }

    // Without a notification area (as on this offscreen display) the notice is a teal snack bar
    // over the window's frame, for ten seconds.
    void withoutANotificationAreaTheWindowShowsTheCode()
    {
        if (SystemTrayNotifications::notificationAreaAvailable())
            QSKIP("this display has a notification area");
        test::TestWindow w({.size = {900, 600}, .homePage = true});
        const auto notices = makeDesktopNotifications(&w.top);
        notifyOtpCode(*notices, QStringLiteral("+9647701234567"), QStringLiteral("482913"));
        ui::SnackBar* bar = w.host->currentSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("رمز التحقق لرقم 07701234567 هو: 482913"));
        QCOMPARE(bar->options().style, ui::SnackBarOptions::Style::Teal);
        QCOMPARE(bar->options().durationSeconds, 10.0);
        QTRY_VERIFY(bar->isVisible());
        QTest::qWait(400);
        shoot(&w.top, QStringLiteral("otp-notice"));
    }

    // A notice after the window has gone is dropped.
    void aNoticeAfterTheWindowIsGoneIsDropped()
    {
        auto window = std::make_unique<test::TestWindow>();
        const auto notices = makeDesktopNotifications(&window->top);
        window.reset();
        notices->notify(QStringLiteral("رمز التحقق"), QStringLiteral("رمز التحقق لرقم 07701234567 هو: 1"));
    }
};

QTEST_MAIN(OtpNoticeTest)
#include "OtpNoticeTest.moc"
