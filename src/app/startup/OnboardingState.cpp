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
         QStringLiteral("target"), QColor(0x21, 0x96, 0xF3), QColor(0x00, 0xBC, 0xD4)},
        {QStringLiteral("تتبع نشاط عملائك"),
         QStringLiteral("راقب عملائك وتقاريرهم، وتأكد من سير عملك بالطريق الصحيح."), QStringLiteral("team"),
         QColor(0x67, 0x3A, 0xB7), QColor(0x9C, 0x27, 0xB0)},
        {QStringLiteral("إدارة الأموال بسهولة"),
         QStringLiteral("تابع المدفوعات اليومية والشهرية وتسديدات المندوبين من أي مكان."),
         QStringLiteral("wallet"), QColor(Qt::white), QColor(Qt::white)},
        {QStringLiteral("تقارير مفصلة"), QStringLiteral("احصل على رؤية شاملة من خلال لوحة التحكم الخاصة بك."),
         QStringLiteral("reports"), QColor(0x00, 0x96, 0x88), QColor(0x21, 0x96, 0xF3)},
    };
    return slides;
}

QColor blendColors(const QColor& from, const QColor& to, qreal t)
{
    // A pager dragged back past its index gives t < 0: extrapolate, but keep each channel valid.
    const auto mix = [t](float a, float b) { return std::clamp(a + (b - a) * float(t), 0.0f, 1.0f); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

OnboardingState::OnboardingState(PreferenceStore& prefs, QObject* parent) : QObject(parent), m_prefs(prefs) {}

void OnboardingState::setPagePosition(qreal position)
{
    position = std::clamp(position, 0.0, qreal(pageCount() - 1));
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

std::pair<QColor, QColor> OnboardingState::backgroundColors() const
{
    const auto& slides = onboardingSlides();
    const int n = int(slides.size());
    const int i = m_currentPage;
    const int next = (i + 1) % n;
    const qreal t = m_pagePosition - i;
    return {blendColors(slides[i].color1, slides[next].color1, t),
            blendColors(slides[i].color2, slides[next].color2, t)};
}

Status OnboardingState::finishOnboarding()
{
    return m_prefs.setBool(prefkey::onboardingComplete, true);
}

} // namespace velto::app
