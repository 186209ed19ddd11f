/*
 * Holds the content of the first-run slides and turns pager movement into what the view paints.
 * The fractional pager position and the settled page index arrive through separate setters, and
 * each emits changed() only when its clamped value differs from the stored one. The background
 * blend is computed from both on request, so it is not stored.
 */
#include "app/startup/OnboardingState.h"

#include "common/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <algorithm>

namespace velto::app {

const QList<OnboardingSlide>& onboardingSlides()
{
    static const QList<OnboardingSlide> slides = {
        {QStringLiteral("مرحباً بك في فيلتو"),
         QStringLiteral("فيلتو دليلك السريع لإدارة عملك، وتتبع مستحقاتك وسرعة في أداء المهام بسهولة."),
         SlideFigure::Target, SlideColour::Blue, SlideColour::Cyan},
        {QStringLiteral("تتبع نشاط عملائك"),
         QStringLiteral("راقب عملائك وتقاريرهم، وتأكد من سير عملك بالطريق الصحيح."), SlideFigure::Team,
         SlideColour::DeepPurple, SlideColour::Purple},
        {QStringLiteral("إدارة الأموال بسهولة"),
         QStringLiteral("تابع المدفوعات اليومية والشهرية وتسديدات المندوبين من أي مكان."),
         SlideFigure::Wallet, SlideColour::White, SlideColour::White},
        {QStringLiteral("تقارير مفصلة"), QStringLiteral("احصل على رؤية شاملة من خلال لوحة التحكم الخاصة بك."),
         SlideFigure::Reports, SlideColour::Teal, SlideColour::Blue},
    };
    return slides;
}

OnboardingState::OnboardingState(PreferenceStore& prefs, QObject* parent) : QObject(parent), m_prefs(prefs) {}

void OnboardingState::setPagePosition(qreal position)
{
    position = std::clamp(position, 0.0, qreal(pageCount() - 1));
    // qFuzzyCompare is a relative test that does not work against zero, and 0 is the first page's
    // position, so both sides are shifted by 1.
    if (qFuzzyCompare(position + 1, m_pagePosition + 1))
        return;
    m_pagePosition = position;
    Q_EMIT changed();
}

void OnboardingState::setCurrentPage(int page)
{
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT changed();
}

SlideBlend OnboardingState::backgroundBlend() const
{
    const int i = m_currentPage;
    // With index 1 and position 1.25 this gives {1, 2, 0.25}. The modulo keeps `to` a valid slide
    // on the last page, where index 3 gives 0.
    return {i, (i + 1) % pageCount(), m_pagePosition - i};
}

Status OnboardingState::finishOnboarding()
{
    return m_prefs.setBool(prefkey::onboardingComplete, true);
}

} // namespace velto::app
