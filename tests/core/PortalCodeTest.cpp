#include "core/PortalCode.h"

#include <QTest>

using namespace velto;

// The digest must match what the backend and the portal compute for the same code; the expected
// values were worked out with `printf '%s' '<salt><phone>|<code>' | sha1sum`.
class PortalCodeTest : public QObject
{
    Q_OBJECT

    struct Case
    {
        const char* name;
        QString salt;
        QString phone;
        QString code;
        QString digest;
    };

private slots:
    void matchesTheDigestComputedElsewhere_data()
    {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("digest");
        const Case cases[] = {
            {"the build's salt", QStringLiteral("VELTO|"), QStringLiteral("07701234567"),
             QStringLiteral("1234"), QStringLiteral("6407c860c6464ca2fc9af96dcd574e9a41fd5b31")},
            // The phone goes in as given: spaces and all, nothing normalised.
            {"another salt, spaces kept", QStringLiteral("ABCDE|"), QStringLiteral(" 0770 123 "),
             QStringLiteral("0042"), QStringLiteral("583a96e76707be088338cf8286d8f5165cf220d7")},
            // Non-Latin digits are hashed as their UTF-8 bytes.
            {"Arabic-Indic digits", QStringLiteral("VELTO|"), QStringLiteral("٠٧٧٠"), QStringLiteral("1234"),
             QStringLiteral("ed40b7ccc88a182520aa5221cf6f2cb9d9d83365")},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.salt << c.phone << c.code << c.digest;
    }
    void matchesTheDigestComputedElsewhere()
    {
        QFETCH(QString, salt);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, digest);
        QCOMPARE(portalPasswordHash(salt, phone, code), digest);
    }

    // The "|" keeps the phone and the code apart: moving a digit across it changes the digest.
    void theSeparatorKeepsPhoneAndCodeApart()
    {
        QVERIFY(portalPasswordHash(QStringLiteral("S|"), QStringLiteral("07"), QStringLiteral("70")) !=
                portalPasswordHash(QStringLiteral("S|"), QStringLiteral("077"), QStringLiteral("0")));
    }
};

QTEST_APPLESS_MAIN(PortalCodeTest)
#include "PortalCodeTest.moc"
