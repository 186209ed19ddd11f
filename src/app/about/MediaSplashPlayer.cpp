#include "app/about/MediaSplashPlayer.h"

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace velto::app {

MediaSplashPlayer::MediaSplashPlayer(QObject* parent)
    : SplashPlayer(parent), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this))
{
    m_player->setVideoSink(m_sink);
    m_player->setLoops(QMediaPlayer::Once);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
            emit loaded();
            break;
        case QMediaPlayer::EndOfMedia:
            emit ended();
            break;
        case QMediaPlayer::InvalidMedia:
            emit failed(m_player->errorString());
            break;
        default:
            break;
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) { emit failed(message); });
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (frame.isValid())
            emit frameShown(frame.toImage());
    });
}

void MediaSplashPlayer::load(const QUrl& source)
{
    m_player->setSource(source);
}

void MediaSplashPlayer::play()
{
    m_player->setLoops(QMediaPlayer::Once);
    m_player->play();
}

void MediaSplashPlayer::stop()
{
    m_player->pause();
}

} // namespace velto::app
