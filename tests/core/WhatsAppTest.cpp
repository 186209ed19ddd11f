#include "core/WhatsApp.h"

#include <QTest>
#include <QUrlQuery>

using namespace velto;

class WhatsAppTest : public QObject
{
    Q_OBJECT
private slots:
    void number_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("number");
        const QString chat = QStringLiteral("9647701234567");
        QTest::newRow("stored") << "+9647701234567" << chat;
        QTest::newRow("international") << "9647701234567" << chat;
        QTest::newRow("display") << "07701234567" << chat;
        QTest::newRow("national") << "7701234567" << chat;
        QTest::newRow("00964") << "009647701234567" << chat;
        QTest::newRow("00964 with the zero") << "0096407701234567" << chat;
        QTest::newRow("blanks and dashes") << "+964 770-123-4567" << chat;
        QTest::newRow("only one zero is dropped") << "007701234567"
                                                  << "96407701234567";
    }
    void number()
    {
        QFETCH(QString, phone);
        QFETCH(QString, number);
        QCOMPARE(toWhatsAppNumber(phone), number);
    }

    void linkCarriesTheMessageOnce()
    {
        const QString message = QStringLiteral("مرحبا أحمد & شكراً: 25,000 د.ع + 100%\nسطر");
        const QUrl url = buildWhatsAppLink(QStringLiteral("+9647701234567"), message);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("wa.me"));
        QCOMPARE(url.path(), QStringLiteral("/9647701234567"));

        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 1); // "&" in the message starts no parameter
        QCOMPARE(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);

        // One level of encoding: decoding once gives the message, no "%25" left over.
        const QString encoded = url.toString(QUrl::FullyEncoded);
        QVERIFY(encoded.startsWith(QStringLiteral("https://wa.me/9647701234567?text=%D9%85")));
        QVERIFY(!encoded.contains(QStringLiteral("%25D9")));
        QVERIFY(encoded.contains(QStringLiteral("%26")));
        QVERIFY(encoded.contains(QStringLiteral("%2B")));
        QVERIFY(!encoded.contains(QLatin1Char(' ')));
    }
};

QTEST_GUILESS_MAIN(WhatsAppTest)
#include "WhatsAppTest.moc"
