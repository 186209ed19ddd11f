#pragma once

#include "app/about/SplashPlayer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QTimer;

namespace velto::app {

// The header video of the about screen, played once. Loading starts at once without waiting;
// when it has finished the header shows the video and playback starts. Playback ends at the end
// of the media, on an error, or when the watchdog runs out (a broken file may never report
// either): the player is then released and the last frame shown stays. A video that never loaded
// leaves the header's progress indicator.
class SplashVideo : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultWatchdogMs = 10000;

    // Takes `player` over; `watchdogMs` counts from `start`.
    explicit SplashVideo(SplashPlayer* player, int watchdogMs = defaultWatchdogMs, QObject* parent = nullptr);

    // The video shipped with the program.
    static QUrl source();

    void start(const QUrl& source = SplashVideo::source());

    // Loading has finished: the header shows the video instead of the progress indicator.
    bool isReady() const { return m_ready; }
    // Playback has ended one way or another; nothing more will change.
    bool hasEnded() const { return m_ended; }
    // The frame to show; null before the first one.
    QImage frame() const { return m_frame; }
    // The player while it plays; null once released.
    SplashPlayer* player() const { return m_player; }

signals:
    void changed();

private:
    void onLoaded();
    void onFrame(const QImage& frame);
    void finish();

    QPointer<SplashPlayer> m_player;
    QTimer* m_watchdog;
    QImage m_frame;
    bool m_ready = false;
    bool m_ended = false;
};

} // namespace velto::app
