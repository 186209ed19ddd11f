#pragma once

#include "core/Result.h"

#include <QList>
#include <QObject>
#include <QString>

namespace velto {
class PreferenceStore;
}

namespace velto::app {

// The figure drawn above a slide's title.
enum class SlideFigure
{
    Target,
    Team,
    Wallet,
    Reports
};

// The colours a slide's background runs through; the view gives each its theme colour.
enum class SlideColour
{
    Blue,
    Cyan,
    DeepPurple,
    Purple,
    White,
    Teal
};

struct OnboardingSlide
{
    QString title;
    QString description;
    SlideFigure figure;
    SlideColour color1; // the gradient's top corner
    SlideColour color2; // and its bottom corner
};

// Where the background stands while the pager moves: the colours of slide `from` blended towards
// those of slide `to` by `t` (0 at rest; below 0 while dragged back past `from`).
struct SlideBlend
{
    int from = 0;
    int to = 0;
    qreal t = 0.0;
};

const QList<OnboardingSlide>& onboardingSlides();

// The first-run pages: which page is current, where the pager stands, and the record that the
// pages have been seen.
class OnboardingState : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingState(PreferenceStore& prefs, QObject* parent = nullptr);

    int pageCount() const { return int(onboardingSlides().size()); }
    int currentPage() const { return m_currentPage; }
    qreal pagePosition() const { return m_pagePosition; }
    bool isLastPage() const { return m_currentPage == pageCount() - 1; }
    // The third slide has a white background: its texts are drawn dark.
    bool darkText() const { return m_currentPage == 2; }

    // Follows the pager while it moves; clamped to the first and last page.
    void setPagePosition(qreal position);
    // A swipe settled on `page`.
    void setCurrentPage(int page);

    // The background for the current index and pager position: the current slide's colours
    // blended towards the next slide's (wrapping round) by how far the pager has moved past the index.
    SlideBlend backgroundBlend() const;
    // Offset of page `k` from the pager: 0 at rest, towards ±1 while it leaves.
    qreal pageOffset(int k) const { return k - m_pagePosition; }

    // Records that onboarding is complete; the caller moves on to the login only after it.
    Status finishOnboarding();

Q_SIGNALS:
    void changed();

private:
    PreferenceStore& m_prefs;
    int m_currentPage = 0;
    qreal m_pagePosition = 0.0;
};

} // namespace velto::app
