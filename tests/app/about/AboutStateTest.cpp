/*
 * Checks how the about page's data is built from the build settings and the app information, and
 * how its links are opened. Each test fills a fake context first and then builds an AboutState on
 * it, reading back contacts, social links, the rights notice or the version line. Phone numbers,
 * web addresses and WhatsApp numbers are turned into links along the way, while the shown text
 * stays as configured. The last test sends a link through the fake link service and compares the
 * result with the captured diagnostics.
 */
#include "app/about/AboutState.h"

#include "support/FakeContext.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::app;

class AboutStateTest : public QObject
{
    Q_OBJECT
private slots:
    // Every contact and social link comes from the settings file, under its own key.
    void contactsAndLinksComeFromTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("velto.ini"));
        {
            // The inner block matters: QSettings writes its pending values at the latest when it
            // is destroyed, so the file is complete before it is loaded below.
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue("about/phone1", "0770 111 2222");
            ini.setValue("about/phone2", "07803334444");
            ini.setValue("about/website", "http://shop.example.iq/about");
            ini.setValue("about/facebook", "https://facebook.com/example");
            ini.setValue("about/instagram", "https://instagram.com/example");
            ini.setValue("about/whatsApp", "https://whatsapp.com/channel/ABC123");
            ini.setValue("about/rightsNotice", QStringLiteral("حقوق المثال"));
        }
        test::FakeContext f;
        f.context.settings = BuildSettings::load(path);
        AboutState state(f.context);

        const QList<AboutState::Contact> contacts = state.contacts();
        QCOMPARE(contacts.size(), 3);
        QCOMPARE(contacts[0].label, QStringLiteral("للتواصل مع المبرمج"));
        QCOMPARE(contacts[0].value, QStringLiteral("0770 111 2222"));
        // The shown value keeps its blanks but the link drops them: "0770 111 2222" dials
        // tel:07701112222.
        QCOMPARE(contacts[0].link, QUrl("tel:07701112222"));
        QCOMPARE(contacts[1].label, QStringLiteral("للتواصل مع الدعم"));
        QCOMPARE(contacts[1].link, QUrl("tel:07803334444"));
        QCOMPARE(contacts[2].label, QStringLiteral("زيارة الموقع الإلكتروني"));
        QCOMPARE(contacts[2].value, QStringLiteral("http://shop.example.iq/about"));
        // The value shows the configured http address, while the link opens the same host and path
        // over https.
        QCOMPARE(contacts[2].link, QUrl("https://shop.example.iq/about"));

        const QList<AboutState::SocialLink> social = state.socialLinks();
        QCOMPARE(social.size(), 3);
        QCOMPARE(social[0].kind, AboutState::Social::Facebook);
        QCOMPARE(social[0].link, QUrl("https://facebook.com/example"));
        QCOMPARE(social[1].kind, AboutState::Social::Instagram);
        QCOMPARE(social[1].link, QUrl("https://instagram.com/example"));
        QCOMPARE(social[2].kind, AboutState::Social::WhatsApp);
        QCOMPARE(social[2].link, QUrl("https://whatsapp.com/channel/ABC123")); // a channel, as it is
        QCOMPARE(state.rightsNotice(), QStringLiteral("حقوق المثال"));
    }

    // Without a settings file every contact still has a value and a link that opens.
    void theDefaultsNeedNoFile()
    {
        test::FakeContext f;
        AboutState state(f.context);
        for (const AboutState::Contact& c : state.contacts()) {
            QVERIFY2(!c.value.isEmpty(), qPrintable(c.label));
            // The scheme is checked too, since a QUrl without one can still be valid.
            QVERIFY2(c.link.isValid() && !c.link.scheme().isEmpty(), qPrintable(c.label));
        }
        for (const AboutState::SocialLink& s : state.socialLinks())
            QVERIFY(s.link.isValid() && s.link.scheme() == QLatin1String("https"));
        QVERIFY(!state.rightsNotice().isEmpty());
    }

    void theWhatsAppNumberOpensAChat_data()
    {
        // Four spellings of one number, all expected to give 9647701234567: the plus, the leading
        // 00 and the blanks go, and the national leading 0 becomes 964.
        QTest::addColumn<QString>("configured");
        QTest::newRow("stored") << "+9647701234567";
        QTest::newRow("national") << "07701234567";
        QTest::newRow("grouped") << "+964 770 123 4567";
        QTest::newRow("international") << "009647701234567";
    }

    void theWhatsAppNumberOpensAChat()
    {
        QFETCH(QString, configured);
        test::FakeContext f;
        f.context.settings.aboutWhatsApp = configured;
        f.context.settings.whatsAppHost = QStringLiteral("https://wa.example/");
        AboutState state(f.context);
        // The third social link is WhatsApp. A number is put after the configured host with an
        // empty text, unlike a full channel link, which is kept unchanged.
        QCOMPARE(state.socialLinks()[2].link, QUrl("https://wa.example/9647701234567?text="));
    }

    void theWebSiteIsOpenedSecurely_data()
    {
        // The link is https in each row: a missing scheme is added, http is replaced with the path
        // kept, https stays, and blanks around the address are cut.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("link");
        QTest::newRow("bare") << "velto.app" << QUrl("https://velto.app");
        QTest::newRow("plain web") << "http://velto.app/ar" << QUrl("https://velto.app/ar");
        QTest::newRow("secure") << "https://velto.app" << QUrl("https://velto.app");
        QTest::newRow("blanks") << "  www.velto.app " << QUrl("https://www.velto.app");
    }

    void theWebSiteIsOpenedSecurely()
    {
        QFETCH(QString, address);
        QFETCH(QUrl, link);
        QCOMPARE(secureWebLink(address), link);
    }

    // One blank before the word, two after it, the version, one blank.
    void theVersionLineShowsTheBuildsVersion()
    {
        test::FakeContext f;
        f.appInfo.m_version = QStringLiteral("2.3.14");
        QCOMPARE(AboutState(f.context).version(), QStringLiteral("2.3.14"));
        QCOMPARE(AboutState(f.context).versionLine(), QStringLiteral(" الإصدار  2.3.14 "));
        // Without app information the version is empty but the blanks around it stay, so the two
        // before it and the one after it leave three at the end of the line.
        f.context.appInfo = nullptr;
        QCOMPARE(AboutState(f.context).versionLine(), QStringLiteral(" الإصدار   "));
    }

    // A link that nothing opened goes to the diagnostics only; an opened one writes nothing.
    void aLinkThatCannotBeOpenedIsOnlyLogged()
    {
        test::FakeContext f;
        AboutState state(f.context);
        const QUrl link("tel:07701112222");
        {
            // Each capture has its own block, so the lines of one attempt can't mix with those of
            // the next.
            test::DiagCapture diag;
            QVERIFY(state.launchExternalLink(link));
            QVERIFY(diag.lines.isEmpty());
        }
        // Compared before the service starts refusing, so the list holds just the one accepted
        // link.
        QCOMPARE(f.links.opened, QList<QUrl>{link});
        f.links.accept = false;
        {
            test::DiagCapture diag;
            QVERIFY(!state.launchExternalLink(link));
            QCOMPARE(diag.lines, QStringList{QStringLiteral("Could not launch tel:07701112222")});
        }
        f.context.links = nullptr; // a machine without the service
        test::DiagCapture diag;
        // A missing service ends like a refusal: false for the caller and a single line in the
        // diagnostics.
        QVERIFY(!state.launchExternalLink(link));
        QCOMPARE(diag.lines, QStringList{QStringLiteral("Could not launch tel:07701112222")});
    }
};

// No widgets are used here, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(AboutStateTest)
#include "AboutStateTest.moc"
