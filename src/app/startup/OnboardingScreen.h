#pragma once

#include "app/startup/OnboardingState.h"
#include "ui/Page.h"

#include <QColor>

#include <optional>
#include <utility>

class QPushButton;
class QVariantAnimation;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The background gradient's two colours where the pager of `state` stands, in the theme's colours.
std::pair<QColor, QColor> onboardingBackground(const OnboardingState& state);

// The four first-run pages, swiped sideways, with the page marks and, on the last page, the
// button that records completion and moves on to the login.
class OnboardingScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit OnboardingScreen(AppContext& context, QWidget* parent = nullptr);

    OnboardingState* state() const { return m_state; }
    QPushButton* startButton() const { return m_start; }

    // Moves the pager to `page` as a settled swipe would.
    void goToPage(int page, int durationMs = 300);
    void finishOnboarding();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintPage(QPainter& p, int index);
    void paintIndicator(QPainter& p);
    void layoutButton();
    // One page on or back, as a settled drag; ignored while the pager is still moving.
    void stepPages(int pages);
    void onStateChanged();
    int pageDirection() const; // +1: the next page lies to the right; -1 in right-to-left layout

    AppContext& m_context;
    OnboardingState* m_state;
    QPushButton* m_start;
    QVariantAnimation* m_settle;
    QVariantAnimation* m_colors;
    QVariantAnimation* m_marks;
    std::pair<QColor, QColor> m_shownColors;
    std::pair<QColor, QColor> m_fromColors;
    qreal m_colorProgress = 1.0;
    qreal m_markProgress = 1.0;
    int m_previousPage = 0;
    std::optional<QPointF> m_dragStart;
    qreal m_dragStartPosition = 0;
    bool m_finishing = false;
};

} // namespace velto::app
