// The media module's entry: Qt Multimedia's players and cameras behind the interfaces the
// application knows (platform/MediaModule.h).

#include "platform/MediaModule.h"
#include "platform/media/CameraCaptureWindow.h"

#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace velto::media {

namespace {

// Turns the signals of a QMediaPlayer and its video sink into calls on one VideoListener. The
// listener is held by reference, so it must outlive the player.
class MediaVideoPlayer : public VideoPlayer
{
public:
    explicit MediaVideoPlayer(VideoListener& listener)
    {
        m_player.setVideoSink(&m_sink);
        m_player.setLoops(QMediaPlayer::Once);
        // The context object goes first, so nothing reaches the listener from a player going away.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_context,
                         [this, &listener](QMediaPlayer::MediaStatus status) {
                             // The other states, such as loading or buffering, are not passed on.
                             // A source that cannot be played may show up both here and in
                             // errorOccurred, so a listener has to bear videoFailed() more than
                             // once.
                             switch (status) {
                             case QMediaPlayer::LoadedMedia:
                                 listener.videoLoaded();
                                 break;
                             case QMediaPlayer::EndOfMedia:
                                 listener.videoEnded();
                                 break;
                             case QMediaPlayer::InvalidMedia:
                                 listener.videoFailed(m_player.errorString());
                                 break;
                             default:
                                 break;
                             }
                         });
        QObject::connect(
            &m_player, &QMediaPlayer::errorOccurred, &m_context,
            [&listener](QMediaPlayer::Error, const QString& message) { listener.videoFailed(message); });
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_context,
                         [&listener](const QVideoFrame& frame) {
                             // The sink also reports an invalid frame when its picture is cleared;
                             // that one is dropped, and the listener keeps the last real picture.
                             if (frame.isValid())
                                 listener.videoFrame(frame.toImage());
                         });
    }

    void load(const QUrl& source) override { m_player.setSource(source); }
    void play() override
    {
        m_player.setLoops(QMediaPlayer::Once);
        m_player.play();
    }
    // Pauses rather than stops: the position stays, and a later play() goes on from there.
    void stop() override { m_player.pause(); }

private:
    QMediaPlayer m_player;
    QVideoSink m_sink;
    // Declared last, so destroyed first: its connections are gone before the sink and the player
    // are.
    QObject m_context;
};

// The rear camera when the machine says which one that is, else the first one listed.
std::optional<QCameraDevice> preferredCamera()
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    // No camera is an ordinary case, which createCameraWindow() turns into a null pointer.
    if (inputs.isEmpty())
        return std::nullopt;
    for (const QCameraDevice& device : inputs) {
        if (device.position() == QCameraDevice::BackFace)
            return device;
    }
    return inputs.first();
}

class QtMedia : public Media
{
public:
    std::unique_ptr<VideoPlayer> createVideoPlayer(VideoListener& listener) override
    {
        return std::make_unique<MediaVideoPlayer>(listener);
    }

    // Null when there is no camera, so the caller must check. The window belongs to `parent` if
    // one is given, else to the caller.
    QDialog* createCameraWindow(QWidget* parent) override
    {
        const auto device = preferredCamera();
        if (!device)
            return nullptr;
        return new CameraCaptureWindow(*device, parent);
    }
};

} // namespace

} // namespace velto::media

// C linkage keeps the symbol's name unmangled, so it can be looked up by name in the loaded
// library.
extern "C" Q_DECL_EXPORT velto::media::Media* veltoMediaModule()
{
    // Created at the first call and shared by later ones; the module keeps ownership, so callers
    // must not delete it.
    static velto::media::QtMedia media;
    return &media;
}
