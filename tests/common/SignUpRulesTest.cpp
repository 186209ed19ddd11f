/*
 * Pins the sign-up form's rules: which message each text gets, what the password checklist marks,
 * and which step dot is current. The rules are called as plain functions with no form or backend
 * behind them, so the tests share no state. A rule answers with an optional message, and nothing
 * returned means the text is accepted. The tables write that case as an empty string, and the test
 * bodies convert with value_or before comparing.
 */
#include "common/SignUpRules.h"

#include <QSet>
#include <QTest>

using namespace velto;

// A typed password and the checklist's three marks, with the rule's verdict.
struct Checklist
{
    // The order of these members matters twice: the designated initializers below have to follow
    // it, and the structured binding in checklist() takes its names by position.
    QString typed;
    // The marks start as false, so a row names only those that are set.
    bool longEnough = false;
    bool hasDigit = false;
    bool hasCapital = false;
    bool ruleAccepts = false;
};
Q_DECLARE_METATYPE(Checklist)

class SignUpRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newPassword_data()
    {
        // Expected messages are compared word for word, so a change of wording in the rules has to
        // be repeated here.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString tooShort = QStringLiteral("يجب أن تكون 8 أحرف على الأقل");
        const QString noCapital = QStringLiteral("يفضل احتواءها على حرف كبير");
        const QString noDigit = QStringLiteral("يفضل احتواءها على رقم");
        // Empty text lacks length, capital and digit alike, and the length message is the one
        // reported.
        QTest::newRow("empty") << QString() << tooShort;
        // Has its capital and its digit, so length alone decides: seven characters, one short.
        QTest::newRow("seven") << QStringLiteral("Abcdef1") << tooShort;
        // Blanks at the ends do not count towards the length.
        QTest::newRow("padded seven") << QStringLiteral("   Abcdef1   ") << tooShort;
        // Eight characters are just enough, which leaves the missing capital as the reason.
        QTest::newRow("lower case only") << QStringLiteral("abcdefg1") << noCapital;
        QTest::newRow("capital, no digit") << QStringLiteral("Abcdefgh") << noDigit;
        QTest::newRow("latin capital and digit") << QStringLiteral("abcdefG1") << QString();
        QTest::newRow("arabic letter counts as capital") << QStringLiteral("abcdefس1") << QString();
        // U+0623, directly after the two characters that the rows below show to be outside.
        QTest::newRow("alef with hamza is the first letter") << QStringLiteral("abcdefأ1") << QString();
        // Hamza (U+0621) and alef with madda (U+0622) lie before the range.
        QTest::newRow("hamza is outside the range") << QStringLiteral("abcdefء1") << noCapital;
        QTest::newRow("alef with madda is outside the range") << QStringLiteral("abcdefآ1") << noCapital;
        // Arabic-Indic digits are no digits here.
        QTest::newRow("arabic-indic digit") << QStringLiteral("Abcdefg١") << noDigit;
        // Trimming leaves "Abc def1", which is eight characters only because the inner blank
        // counts.
        QTest::newRow("inner blank kept") << QStringLiteral(" Abc def1 ") << QString();
    }
    void newPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(validateNewPassword(password).value_or(QString()), message);
    }

    // The checklist reads the text as typed, the rule the trimmed text: they may disagree.
    void checklist_data()
    {
        QTest::addColumn<Checklist>("expected");
        QTest::newRow("empty") << Checklist{};
        // Three blanks and five characters make eight as typed, so the length mark is set.
        // Trimmed, "Abc12" has five, so the rule refuses it and ruleAccepts stays false.
        QTest::newRow("three blanks and five") << Checklist{
            .typed = QStringLiteral("   Abc12"), .longEnough = true, .hasDigit = true, .hasCapital = true};
        QTest::newRow("eight") << Checklist{.typed = QStringLiteral("Abcdefg1"),
                                            .longEnough = true,
                                            .hasDigit = true,
                                            .hasCapital = true,
                                            .ruleAccepts = true};
        // Two marks are not enough: without a capital the rule still refuses.
        QTest::newRow("digits only") << Checklist{
            .typed = QStringLiteral("12345678"), .longEnough = true, .hasDigit = true};
        // Four letters: too short and without a digit, yet Arabic letters set the capital mark.
        QTest::newRow("arabic") << Checklist{.typed = QStringLiteral("كلمة"), .hasCapital = true};
    }
    void checklist()
    {
        QFETCH(Checklist, expected);
        // Four of the five names are bools, so members swapped in the struct would still compile
        // here and change what is compared.
        const auto& [typed, longEnough, hasDigit, hasCapital, ruleAccepts] = expected;
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(passwordRulesState(typed), (PasswordRulesState{longEnough, hasDigit, hasCapital}));
        QCOMPARE(!validateNewPassword(typed).has_value(), ruleAccepts);
    }

    void fieldRules_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("name empty") << "name" << QString() << QStringLiteral("اكتب اسمك الكامل");
        // Six characters as typed but two once trimmed, and the shortest name accepted below has
        // three.
        QTest::newRow("name two letters padded")
            << "name" << QStringLiteral("  عل  ") << QStringLiteral("اكتب اسمك الكامل");
        QTest::newRow("name three") << "name" << QStringLiteral("علي") << QString();
        // Blanks alone count as no district.
        QTest::newRow("district blank")
            << "district" << QStringLiteral("   ") << QStringLiteral("اكتب منطقتك");
        QTest::newRow("district") << "district" << QStringLiteral("الكرادة") << QString();
        // Five and seven surround the one accepted length, so neither a minimum nor a maximum
        // alone would pass.
        QTest::newRow("code five") << "code" << QStringLiteral("12345") << QStringLiteral("أدخل 6 خانات");
        QTest::newRow("code seven") << "code" << QStringLiteral("1234567") << QStringLiteral("أدخل 6 خانات");
        QTest::newRow("code six") << "code" << QStringLiteral("123456") << QString();
        QTest::newRow("governorate none") << "governorate" << QString() << QStringLiteral("اختر محافظتك");
        QTest::newRow("governorate") << "governorate" << QStringLiteral("بابل") << QString();
    }
    void fieldRules()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, message);
        std::optional<QString> got;
        // The last branch takes whatever is left, so a new rule needs its own branch before it or
        // its rows would run against the governorate rule.
        if (which == QLatin1String("name"))
            got = signUpNameRule(text);
        else if (which == QLatin1String("district"))
            got = signUpDistrictRule(text);
        else if (which == QLatin1String("code"))
            got = otpCodeRule(text);
        else
            got = signUpGovernorateRule(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
        QCOMPARE(got.value_or(QString()), message);
    }

    void governoratesInOrder()
    {
        const QStringList& list = governorates();
        QCOMPARE(list.size(), 18);
        QCOMPARE(list.first(), QStringLiteral("بغداد"));
        // Index 14 is the fifteenth entry. Together with the first and last it catches a reordered
        // list.
        QCOMPARE(list.at(14), QStringLiteral("صلاح الدين"));
        QCOMPARE(list.last(), QStringLiteral("القادسية"));
        // A set drops duplicates, so 18 here means that all the names differ.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 18);
    }

    void stepIndicatorFollowsPosition_data()
    {
        // A fractional position lies between two pages, such as 1.5 between pages 1 and 2.
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("current"); // the one current dot, or -1 for none
        QTest::newRow("at rest") << 1.0 << 1;
        QTest::newRow("moving, still near") << 1.49 << 1;
        // Both neighbours are 0.5 away and neither wins. At 1.49 dot 1 is 0.49 away and is
        // current; at 1.51 dot 2 is.
        QTest::newRow("half way") << 1.5 << -1;
        QTest::newRow("past half") << 1.51 << 2;
    }
    void stepIndicatorFollowsPosition()
    {
        QFETCH(double, position);
        QFETCH(int, current);
        // Each dot is checked, so a second current one would fail as well. With -1 no index
        // matches and all have to be off.
        for (int i = 0; i < kSignUpPageCount; ++i)
            QCOMPARE(isCurrentSignUpDot(i, position), i == current);
    }
};

QTEST_GUILESS_MAIN(SignUpRulesTest)
#include "SignUpRulesTest.moc"
