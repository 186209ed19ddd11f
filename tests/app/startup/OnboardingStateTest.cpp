#include "app/startup/OnboardingState.h"

#include "support/FakePlatform.h"

#include <QTest>

using namespace velto;
using namespace velto::app;

class OnboardingStateTest : public QObject
{
    Q_OBJECT
private slots:
    void fourSlides()
    {
        QCOMPARE(onboardingSlides().size(), 4);
        QCOMPARE(onboardingSlides()[0].title, QStringLiteral("مرحباً بك في فيلتو"));
        QCOMPARE(onboardingSlides()[2].color1, QColor(Qt::white));
    }

    // Halfway from the first to the second page the colours are halfway between the two slides'.
    void theBackgroundBlendsWithThePager_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<qreal>("position");
        QTest::addColumn<QColor>("color1");
        QTest::addColumn<QColor>("color2");
        QTest::newRow("at rest on the first")
            << 0 << 0.0 << QColor(0x21, 0x96, 0xF3) << QColor(0x00, 0xBC, 0xD4);
        QTest::newRow("halfway to the second")
            << 0 << 0.5 << blendColors(QColor(0x21, 0x96, 0xF3), QColor(0x67, 0x3A, 0xB7), 0.5)
            << blendColors(QColor(0x00, 0xBC, 0xD4), QColor(0x9C, 0x27, 0xB0), 0.5);
        QTest::newRow("last wraps to the first")
            << 3 << 3.0 << QColor(0x00, 0x96, 0x88) << QColor(0x21, 0x96, 0xF3);
    }

    void theBackgroundBlendsWithThePager()
    {
        QFETCH(int, page);
        QFETCH(qreal, position);
        QFETCH(QColor, color1);
        QFETCH(QColor, color2);
        test::FakePreferenceStore prefs;
        OnboardingState state(prefs);
        state.setPagePosition(position);
        state.setCurrentPage(page);
        const auto [c1, c2] = state.backgroundColors();
        QCOMPARE(c1.rgba(), color1.rgba());
        QCOMPARE(c2.rgba(), color2.rgba());
    }

    void theThirdPageHasDarkTextAndTheLastTheButton()
    {
        test::FakePreferenceStore prefs;
        OnboardingState state(prefs);
        state.setCurrentPage(2);
        QVERIFY(state.darkText());
        QVERIFY(!state.isLastPage());
        state.setCurrentPage(3);
        QVERIFY(!state.darkText());
        QVERIFY(state.isLastPage());
        state.setPagePosition(9);
        QCOMPARE(state.pagePosition(), 3.0);
    }

    void finishingRecordsCompletion()
    {
        test::FakePreferenceStore prefs;
        OnboardingState state(prefs);
        QVERIFY(state.finishOnboarding().ok());
        QCOMPARE(prefs.getBool("onboarding_complete").value(), std::optional<bool>(true));
        prefs.failWrites = true;
        QVERIFY(!state.finishOnboarding().ok());
    }
};

QTEST_GUILESS_MAIN(OnboardingStateTest)
#include "OnboardingStateTest.moc"
