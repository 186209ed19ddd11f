/*
 * Checks which screen the application opens first and whether its text follows the system's scale,
 * both decided from stored preferences alone. Each data row lists keys and values; the test writes
 * them to a fresh fake store through one helper, then asks the function under test. The value's
 * type matters as much as its content: the choice of screen fails on a wrongly typed key it reads,
 * while the text scale falls back to its default.
 */
#include "app/startup/StartScreen.h"

#include "support/FakePlatform.h"

#include <QTest>

using namespace velto;
using namespace velto::app;

Q_DECLARE_METATYPE(velto::app::StartScreen)

namespace {

void store(test::FakePreferenceStore& prefs, const QVariantMap& values)
{
    // The variant's own type picks the setter, so a row can store a key under the wrong type on
    // purpose. Whole numbers must be given as qint64: a plain int has another type id and would be
    // stored as text.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->metaType().id() == QMetaType::Bool)
            (void)prefs.setBool(it.key(), it->toBool());
        else if (it->metaType().id() == QMetaType::LongLong)
            (void)prefs.setInt(it.key(), it->toLongLong());
        else
            (void)prefs.setText(it.key(), it->toString());
    }
}

} // namespace

class StartScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void choosesTheFirstScreen_data()
    {
        QTest::addColumn<QVariantMap>("prefs");
        QTest::addColumn<StartScreen>("expected");

        QTest::newRow("first run") << QVariantMap{} << StartScreen::Onboarding;
        QTest::newRow("onboarding done, nobody signed in")
            << QVariantMap{{"onboarding_complete", true}} << StartScreen::Login;
        // This row and the next two set two flags at once to fix the order: portal, then delegate,
        // then merchant.
        QTest::newRow("portal before merchant")
            << QVariantMap{{"onboarding_complete", true}, {"isCustomerLoggedIn", true}, {"isLoggedIn", true}}
            << StartScreen::PortalHome;
        QTest::newRow("portal before delegate")
            << QVariantMap{{"onboarding_complete", true}, {"isCustomerLoggedIn", true}, {"isDelegate", true}}
            << StartScreen::PortalHome;
        QTest::newRow("delegate before merchant")
            << QVariantMap{{"onboarding_complete", true}, {"isDelegate", true}, {"isLoggedIn", true}}
            << StartScreen::DelegateWindow;
        // The delegate flag is enough by itself; isLoggedIn need not be there.
        QTest::newRow("delegate without isLoggedIn")
            << QVariantMap{{"onboarding_complete", true}, {"isDelegate", true}}
            << StartScreen::DelegateWindow;
        QTest::newRow("merchant") << QVariantMap{{"onboarding_complete", true}, {"isLoggedIn", true}}
                                  << StartScreen::MainShell;
        // A stored false counts like a missing key, and unfinished onboarding outranks a signed-in
        // merchant.
        QTest::newRow("onboarding false while a merchant is signed in")
            << QVariantMap{{"onboarding_complete", false}, {"isLoggedIn", true}} << StartScreen::Onboarding;
        QTest::newRow("flags stored false") << QVariantMap{{"onboarding_complete", true},
                                                           {"isCustomerLoggedIn", false},
                                                           {"isDelegate", false},
                                                           {"isLoggedIn", false}}
                                            << StartScreen::Login;
    }

    void choosesTheFirstScreen()
    {
        QFETCH(QVariantMap, prefs);
        QFETCH(StartScreen, expected);
        // The trailing underscore keeps the variable from hiding the store() helper called on the
        // next line.
        test::FakePreferenceStore store_;
        store(store_, prefs);
        const auto chosen = chooseStartScreen(store_);
        // The conditional asks for error() only when the result has failed.
        QVERIFY2(chosen.ok(), qPrintable(chosen.ok() ? QString() : chosen.error().toString()));
        QCOMPARE(*chosen, expected);
    }

    // A key holding another type fails the choice instead of being read as false, also when an
    // earlier rule would have decided; a later key that is never reached does not matter.
    void aValueOfAnotherTypeFailsTheChoice_data()
    {
        QTest::addColumn<QVariantMap>("prefs");
        QTest::addColumn<bool>("fails");
        QTest::newRow("onboarding as text") << QVariantMap{{"onboarding_complete", QString("true")}} << true;
        // A number 1 must not pass for true.
        QTest::newRow("portal flag as number")
            << QVariantMap{{"onboarding_complete", true}, {"isCustomerLoggedIn", qint64(1)}} << true;
        // The portal and delegate flags are absent, so the choice gets as far as isLoggedIn and
        // fails there.
        QTest::newRow("merchant flag as text")
            << QVariantMap{{"onboarding_complete", true}, {"isLoggedIn", QString("yes")}} << true;
        // isDelegate settles the choice before isLoggedIn is read, so the text stored there does
        // no harm.
        QTest::newRow("unreached key of another type")
            << QVariantMap{{"onboarding_complete", true}, {"isDelegate", true}, {"isLoggedIn", QString("x")}}
            << false;
    }

    void aValueOfAnotherTypeFailsTheChoice()
    {
        QFETCH(QVariantMap, prefs);
        QFETCH(bool, fails);
        test::FakePreferenceStore store_;
        store(store_, prefs);
        QCOMPARE(!chooseStartScreen(store_).ok(), fails);
    }

    void textScaleIsFixedUnlessSwitchedOff_data()
    {
        QTest::addColumn<QVariantMap>("prefs");
        QTest::addColumn<bool>("system");
        QTest::newRow("absent") << QVariantMap{} << false;
        QTest::newRow("true") << QVariantMap{{"useAppFontSize", true}} << false;
        QTest::newRow("false") << QVariantMap{{"useAppFontSize", false}} << true;
        // The text "false" is not taken as the boolean false, which would give the system scale.
        // It counts as absent, and the scale stays fixed.
        QTest::newRow("not a boolean") << QVariantMap{{"useAppFontSize", QString("false")}} << false;
    }

    void textScaleIsFixedUnlessSwitchedOff()
    {
        QFETCH(QVariantMap, prefs);
        QFETCH(bool, system);
        test::FakePreferenceStore store_;
        store(store_, prefs);
        // Reading and mapping are tested as one chain, so a row covers both the default for a
        // missing key and the scale that follows from it.
        QCOMPARE(textScaleFor(readUseAppFontSize(store_)) == TextScale::System, system);
    }
};

QTEST_GUILESS_MAIN(StartScreenTest)
#include "StartScreenTest.moc"
