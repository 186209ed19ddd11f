/*
 * Checks the state behind the onboarding slides: their content, the background blend, what differs
 * on the third and last pages, and the stored completion flag. Each test that needs a state builds
 * it over its own fake preference store, so no page or flag carries over. The pager is driven
 * through two separate inputs, a fractional position and a whole page.
 */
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
        QCOMPARE(onboardingSlides()[2].color1, SlideColour::White);
    }

    // Halfway from the first to the second page the background is halfway between the two slides'.
    void theBackgroundBlendsWithThePager_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<qreal>("position");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<qreal>("t");
        QTest::newRow("at rest on the first") << 0 << 0.0 << 0 << 1 << 0.0;
        QTest::newRow("halfway to the second") << 0 << 0.5 << 0 << 1 << 0.5;
        // Here t is position minus page, 0.75 - 1 = -0.25. The pair stays 1 and 2, so dragging
        // back gives a negative t and does not swap in slide 0.
        QTest::newRow("dragged back to the first from the second") << 1 << 0.75 << 1 << 2 << -0.25;
        QTest::newRow("last wraps to the first") << 3 << 3.0 << 3 << 0 << 0.0;
    }

    void theBackgroundBlendsWithThePager()
    {
        QFETCH(int, page);
        QFETCH(qreal, position);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(qreal, t);
        test::FakePreferenceStore prefs;
        OnboardingState state(prefs);
        state.setPagePosition(position);
        state.setCurrentPage(page);
        const SlideBlend blend = state.backgroundBlend();
        QCOMPARE(blend.from, from);
        QCOMPARE(blend.to, to);
        QCOMPARE(blend.t, t);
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
        // A position past the end is held at the last page's index, 3 for four slides.
        state.setPagePosition(9);
        QCOMPARE(state.pagePosition(), 3.0);
    }

    void finishingRecordsCompletion()
    {
        test::FakePreferenceStore prefs;
        OnboardingState state(prefs);
        QVERIFY(state.finishOnboarding().ok());
        QCOMPARE(prefs.getBool("onboarding_complete").value(), std::optional<bool>(true));
        // The flag is already true in the store, yet finishing again must still report the failed
        // write.
        prefs.failWrites = true;
        QVERIFY(!state.finishOnboarding().ok());
    }
};

QTEST_GUILESS_MAIN(OnboardingStateTest)
#include "OnboardingStateTest.moc"
