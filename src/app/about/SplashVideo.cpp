/*
 * Drives one playback from start to release. The player's signals and the watchdog all lead into
 * the handlers here, and finish is the single way out, whichever event comes first.
 */
#include "app/about/SplashVideo.h"

#include "app/about/SplashPlayer.h"
#include "core/Diagnostics.h"

#include <QTimer>

namespace velto::app {

SplashVideo::SplashVideo(SplashPlayer* player, int watchdogMs, QObject* parent)
    : QObject(parent), m_player(player), m_watchdog(new QTimer(this))
{
    m_player->setParent(this);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(watchdogMs);
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        diag::log(QStringLiteral(
            "⚠️ فيديو الواجهة لم ينته في وقته، تم إيقافه"));
        finish();
    });
    connect(m_player, &SplashPlayer::loaded, this, &SplashVideo::onLoaded);
    connect(m_player, &SplashPlayer::frameShown, this, &SplashVideo::onFrame);
    connect(m_player, &SplashPlayer::ended, this, &SplashVideo::finish);
    connect(m_player, &SplashPlayer::failed, this, [this](const QString& message) {
        diag::log(QStringLiteral("❌ تعذر تشغيل فيديو الواجهة: ") + message);
        finish();
    });
}

QUrl SplashVideo::source()
{
    return QUrl(QStringLiteral("qrc:/Icon/splash.mp4"));
}

void SplashVideo::start(const QUrl& source)
{
    // A running watchdog means a start is already under way, so a repeated call neither reloads
    // the source nor extends the time limit.
    if (m_ended || m_watchdog->isActive())
        return;
    // Started before the load, so loading time counts towards the limit too.
    m_watchdog->start();
    m_player->load(source);
}

void SplashVideo::onLoaded()
{
    if (m_ended || m_ready)
        return;
    m_ready = true;
    emit changed();
    if (m_player)
        m_player->play();
}

void SplashVideo::onFrame(const QImage& frame)
{
    if (m_ended || frame.isNull())
        return;
    m_frame = frame;
    emit changed();
}

void SplashVideo::finish()
{
    // The end of the media, an error and the timeout can follow one another; the first one wins.
    if (m_ended)
        return;
    m_ended = true;
    m_watchdog->stop();
    // Released later: this may run inside one of the player's own signals.
    if (SplashPlayer* player = m_player) {
        // Cleared and disconnected before stop, so a signal sent while stopping cannot come back
        // into this object.
        m_player = nullptr;
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    }
    emit changed();
}

} // namespace velto::app
