#pragma once

#include "app/about/SplashPlayer.h"

class QMediaPlayer;
class QVideoSink;

namespace velto::app {

// The splash player over Qt Multimedia. The video is silent and no audio output is attached, so
// the player never opens a sound device. Frames are taken from a video sink as images, so the
// header draws them itself under its dark layer.
class MediaSplashPlayer : public SplashPlayer
{
    Q_OBJECT
public:
    explicit MediaSplashPlayer(QObject* parent = nullptr);

    void load(const QUrl& source) override;
    void play() override;
    void stop() override;

private:
    QMediaPlayer* m_player;
    QVideoSink* m_sink;
};

} // namespace velto::app
