#pragma once

#include "app/about/SplashPlayer.h"
#include "platform/MediaModule.h"

namespace velto::app {

// The splash player over the media module's video player (Qt Multimedia, opened when the about
// screen first plays). The video is silent and no audio output is attached, so the player never
// opens a sound device. Frames come as images, so the header draws them itself under its dark
// layer. Without the module every load fails with its reason.
class MediaSplashPlayer : public SplashPlayer, private media::VideoListener
{
    Q_OBJECT
public:
    explicit MediaSplashPlayer(QObject* parent = nullptr);
    ~MediaSplashPlayer() override;

    void load(const QUrl& source) override;
    void play() override;
    void stop() override;

private:
    void videoLoaded() override { emit loaded(); }
    void videoEnded() override { emit ended(); }
    void videoFailed(const QString& message) override { emit failed(message); }
    void videoFrame(const QImage& frame) override { emit frameShown(frame); }

    std::unique_ptr<media::VideoPlayer> m_player;
    QString m_missing;
};

} // namespace velto::app
