/*
 * Forwards load, play and stop to the media module's video player, whose listener callbacks return
 * as this object's signals.
 */
#include "app/about/MediaSplashPlayer.h"

#include <QMetaObject>

namespace velto::app {

MediaSplashPlayer::MediaSplashPlayer(QObject* parent) : SplashPlayer(parent)
{
    // If no player is created, play and stop do nothing and load reports the text held in
    // m_missing.
    if (media::Media* media = media::loadMedia(&m_missing))
        m_player = media->createVideoPlayer(*this);
}

MediaSplashPlayer::~MediaSplashPlayer() = default;

void MediaSplashPlayer::load(const QUrl& source)
{
    if (m_player) {
        m_player->load(source);
        return;
    }
    // Like a player's own failure: after the call, never inside it.
    QMetaObject::invokeMethod(
        this, [this] { emit failed(m_missing); }, Qt::QueuedConnection);
}

void MediaSplashPlayer::play()
{
    if (m_player)
        m_player->play();
}

void MediaSplashPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

} // namespace velto::app
