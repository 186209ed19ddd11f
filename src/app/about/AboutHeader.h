#pragma once

#include <QWidget>

namespace velto {
class ProgressRing;
}

namespace velto::app {

class SplashVideo;

// The about screen's header: the splash video filling its area once it has loaded, a centred
// progress indicator until then, and a faint dark layer above either. As the page scrolls up the
// picture moves at half the speed of the page.
class AboutHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fullHeight = 330;

    AboutHeader(SplashVideo* video, QWidget* parent = nullptr);

    // How far the page has scrolled, in pixels.
    void setScrolled(int pixels);
    ProgressRing* indicator() const { return m_indicator; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void render();

    SplashVideo* m_video;
    ProgressRing* m_indicator;
    int m_scrolled = 0;
};

} // namespace velto::app
