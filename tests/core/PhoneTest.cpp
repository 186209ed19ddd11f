/*
 * Pins down how an Iraqi mobile number is reduced to its ten national digits, stored with +964,
 * shown with a leading zero, turned into a login e-mail, and accepted or refused with an Arabic
 * message. The table-driven tests come in pairs: a function ending in _data fills rows, and Qt
 * Test runs the function of the same name once for each row. The storing, login and sign-up rules
 * tolerate different things, so a text can pass one and fail another: 07701234567 can be stored
 * and used to log in, but the sign-up rule refuses it for its length.
 */
#include "core/Phone.h"

#include <QTest>

using namespace velto;

namespace {
const QString kNational = QStringLiteral("7701234567");
const QString kStored = QStringLiteral("+9647701234567");
// Stands for an empty optional in the tables. It holds no digits, so it cannot be mistaken for a
// stored number.
const QString kNoPhone = QStringLiteral("<none>");

// Folds the optional into a plain string, so one QCOMPARE covers both the accepted and the refused
// rows and prints readable text on a mismatch.
QString orNone(const std::optional<QString>& value)
{
    return value.value_or(kNoPhone);
}
} // namespace

class PhoneTest : public QObject
{
    Q_OBJECT
private slots:
    void forms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("stored"); // kNoPhone: refused

        QTest::newRow("stored form") << kStored << kNational << kStored;
        QTest::newRow("international without plus") << "9647701234567" << kNational << kStored;
        QTest::newRow("display form") << "07701234567" << kNational << kStored;
        QTest::newRow("national") << kNational << kNational << kStored;
        QTest::newRow("blanks, brackets and dashes") << "+964 (770) 123-4567" << kNational << kStored;
        QTest::newRow("display with blanks") << "0770 123 4567" << kNational << kStored;
        // The country code is cut only if a whole national number remains. Here cutting 964 would
        // leave the nine digits 770123456, so all twelve digits stay and storing is refused.
        QTest::newRow("12 digits starting 964") << "964770123456"
                                                << "964770123456" << kNoPhone;
        QTest::newRow("00964 prefix (15 digits)") << "009647701234567"
                                                  << "009647701234567" << kNoPhone;
        QTest::newRow("national starting with 8") << "8701234567"
                                                  << "8701234567" << kNoPhone;
        // The length fits, 3 + 10 digits, but the digit after 964 is 8 and not 7, so the prefix is
        // left in place.
        QTest::newRow("9648 is no mobile") << "9648701234567"
                                           << "9648701234567" << kNoPhone;
        QTest::newRow("one digit short") << "770123456"
                                         << "770123456" << kNoPhone;
        // Digits outside ASCII are dropped like punctuation, so eleven of them normalize to an
        // empty text.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٠٧٧٠١٢٣٤٥٦٧") << "" << kNoPhone;
        QTest::newRow("empty") << ""
                               << "" << kNoPhone;
    }
    void forms()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(QString, stored);
        QCOMPARE(normalizeIraqiPhone(text), normalized);
        QCOMPARE(orNone(toStoredIraqiPhone(text)), stored);
        // The profile rule is the stored form's refusal, with its one message.
        QCOMPARE(profilePhoneRule(text).has_value(), stored == kNoPhone);
        // Only a refused row has a message; dereferencing the empty optional of an accepted row
        // would be undefined behaviour.
        if (stored == kNoPhone)
            QCOMPARE(*profilePhoneRule(text),
                     QStringLiteral("رقم الهاتف غير صالح. اكتب 10 خانات تبدأ بـ 7."));
    }

    void displayAndLogin()
    {
        QCOMPARE(phoneForDisplay(kStored), QStringLiteral("07701234567"));
        QCOMPARE(phoneForDisplay(QStringLiteral("07701234567")), QStringLiteral("07701234567"));
        // Without the plus this is not the stored form, so it passes through unchanged and gets no
        // leading zero.
        QCOMPARE(phoneForDisplay(QStringLiteral("9647701234567")), QStringLiteral("9647701234567"));
        QCOMPARE(phoneForDisplay(QString()), QString());

        QCOMPARE(withCountryCode(QStringLiteral(" 7701234567 ")), kStored);
        // A blank field still yields the bare country code, so a result that is not empty does not
        // prove that a number was typed.
        QCOMPARE(withCountryCode(QStringLiteral("   ")), QStringLiteral("+964"));

        const QString email = phoneToLoginEmail(kStored, QStringLiteral("velto.app"));
        QCOMPARE(email, QStringLiteral("9647701234567@velto.app"));
        QVERIFY(!email.contains(QLatin1Char('+')));
        // Sign-up and login derive the same e-mail from the same field.
        QCOMPARE(phoneToLoginEmail(withCountryCode(kNational), "velto.app"), email);
    }

    void loginRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString missing = QStringLiteral("أدخل رقم الهاتف");
        const QString invalid = QStringLiteral("أدخل رقم هاتف عراقي صالح");

        QTest::newRow("national") << kNational << "";
        QTest::newRow("display") << "07701234567"
                                 << "";
        QTest::newRow("international") << "9647701234567"
                                       << "";
        QTest::newRow("stored") << kStored << "";
        QTest::newRow("blanks at the ends") << "  07701234567 "
                                            << "";
        QTest::newRow("empty") << "" << missing;
        QTest::newRow("only blanks") << "   " << missing;
        // Login trims the ends but refuses a blank inside, although the forms test stores "0770
        // 123 4567" without complaint.
        QTest::newRow("blank inside") << "0770 1234567" << invalid;
        // A plus is accepted before 964 but not before the display or the national form.
        QTest::newRow("plus before 07") << "+07701234567" << invalid;
        QTest::newRow("plus before national") << "+7701234567" << invalid;
        QTest::newRow("00964") << "009647701234567" << invalid;
        QTest::newRow("national starting with 8") << "8701234567" << invalid;
        QTest::newRow("9648") << "9648701234567" << invalid;
        QTest::newRow("one digit too many") << "77012345678" << invalid;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٧٧٠١٢٣٤٥٦٧") << invalid;
        // Each of the two lines is a valid number by itself, so the rule has to judge the whole
        // text and not one line of it.
        QTest::newRow("line break inside") << "7701234567\n7701234567" << invalid;
    }
    void loginRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // An accepted text gives an empty optional, which becomes the empty string that the
        // accepted rows expect.
        QCOMPARE(loginPhoneRule(text).value_or(QString()), message);
    }

    void signUpRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString length = QStringLiteral("الرقم يجب أن يكون 10 خانات");
        const QString start = QStringLiteral("يجب أن يبدأ بـ 7");

        QTest::newRow("national") << kNational << "";
        QTest::newRow("trimmed") << " 7701234567 "
                                 << "";
        QTest::newRow("empty") << "" << length;
        QTest::newRow("display form is 11") << "07701234567" << length;
        QTest::newRow("nine digits") << "770123456" << length;
        QTest::newRow("starts with 8") << "8701234567" << start;
        // Nine digits starting with 8 break both rules, and the length message is the one
        // expected.
        QTest::newRow("length is tested first") << "870123456" << length;
    }
    void signUpRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(signUpPhoneRule(text).value_or(QString()), message);
    }
};

QTEST_GUILESS_MAIN(PhoneTest)
#include "PhoneTest.moc"
