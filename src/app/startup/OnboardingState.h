#pragma once

#include "core/Result.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

namespace velto {
class PreferenceStore;
}

namespace velto::app {

struct OnboardingSlide
{
    QString title;
    QString description;
    QString animation; // our own vector animation's resource name
    QColor color1;
    QColor color2;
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

    // The two gradient colours for the current index and pager position: each slide colour blended
    // towards the next slide's (wrapping round) by how far the pager has moved past the index.
    std::pair<QColor, QColor> backgroundColors() const;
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

QColor blendColors(const QColor& from, const QColor& to, qreal t);

} // namespace velto::app
