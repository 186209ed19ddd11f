/*
 * Checks how a phone number in many spellings becomes the digits of a wa.me link, and how a
 * message becomes the text parameter of that link. The number must come out as 964 plus ten digits
 * with no plus sign. The message must be percent-encoded exactly once, so that decoding it once
 * returns the typed text, Arabic letters, line breaks and reserved marks included.
 */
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
        // Two prefixes are peeled off in turn: 00964 leaves 07701234567, then the zero goes and
        // 7701234567 remains. The stored-phone rules in PhoneTest refuse the 00964 form, so this
        // conversion is the more lenient one.
        QTest::newRow("00964 with the zero") << "0096407701234567" << chat;
        QTest::newRow("blanks and dashes") << "+964 770-123-4567" << chat;
        QTest::newRow("00 without the country code") << "00 7701234567" << chat;
        QTest::newRow("964 then zeros") << "964 007701234567" << chat;
        // Here the zero stands before the country code, so it has to go before 964 can be
        // recognised; otherwise the code would appear twice.
        QTest::newRow("one zero before the country code") << "09647701234567" << chat;
    }
    void number()
    {
        QFETCH(QString, phone);
        QFETCH(QString, number);
        QCOMPARE(toWhatsAppNumber(phone), number);
    }

    void linkCarriesTheMessageOnce()
    {
        // Mixes the characters that most easily break a query: an ampersand, a plus, a percent
        // sign, blanks and a line break, among Arabic letters.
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
        // %D9%85 is the UTF-8 form of the message's first letter.
        QVERIFY(encoded.startsWith(QStringLiteral("https://wa.me/9647701234567?text=%D9%85")));
        // If the text were encoded twice, the percent sign of %D9 would itself become %25 and give
        // %25D9.
        QVERIFY(!encoded.contains(QStringLiteral("%25D9")));
        QVERIFY(encoded.contains(QStringLiteral("%26")));
        // Many query decoders read a bare plus as a blank, so it must be escaped to arrive as a
        // plus.
        QVERIFY(encoded.contains(QStringLiteral("%2B")));
        QVERIFY(!encoded.contains(QLatin1Char(' ')));
    }

    // The message is one URI component: the marks a component may carry stay as typed, the
    // ones that would split or end the parameter are escaped.
    void messageEncoding_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("marks kept") << "!~*'()"
                                    << "!~*'()";
        QTest::newRow("letters, digits, -_.") << "Ab-9_x.z"
                                              << "Ab-9_x.z";
        QTest::newRow("separators escaped") << "a&b=c+d#e?f/g"
                                            << "a%26b%3Dc%2Bd%23e%3Ff%2Fg";
        QTest::newRow("space and comma") << "1 000, 2"
                                         << "1%20000%2C%202";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        // Five code points of two UTF-8 bytes each give ten escapes; the last is the combining
        // vowel mark.
        QTest::newRow("Arabic") << "شكراً"
                                << "%D8%B4%D9%83%D8%B1%D8%A7%D9%8B";
    }
    void messageEncoding()
    {
        QFETCH(QString, message);
        QFETCH(QString, encoded);
        // The display form goes in and the international digits are expected in the path, so this
        // also covers the number conversion inside the link builder.
        const QUrl url = buildWhatsAppLink(QStringLiteral("07701234567"), message);
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://wa.me/9647701234567?text=") + encoded);
        // The exact text above fixes the encoding; this reads it back. The percent row shows the
        // difference: 100% is sent as 100%25 and must return as 100%.
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    }
};

QTEST_GUILESS_MAIN(WhatsAppTest)
#include "WhatsAppTest.moc"
