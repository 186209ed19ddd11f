#pragma once

// Qt Multimedia behind a module of its own, opened at its first use. The camera window and the
// about screen's video are the only users of Qt Multimedia, and with PulseAudio and the codecs
// behind it, it is the heaviest load of a start that shows neither. Only Qt's own types cross
// between the application and the module.

#include <QString>

#include <memory>

class QDialog;
class QImage;
class QUrl;
class QWidget;

namespace velto::media {

// What a video player tells its owner.
class VideoListener
{
public:
    virtual void videoLoaded() = 0;
    virtual void videoEnded() = 0;
    virtual void videoFailed(const QString& message) = 0;
    virtual void videoFrame(const QImage& frame) = 0;

protected:
    ~VideoListener() = default;
};

// A silent video player (no audio output is attached, so it never opens a sound device) whose
// frames come out as images. It stops talking to its listener when it goes.
class VideoPlayer
{
public:
    virtual ~VideoPlayer() = default;
    // Starts loading and returns at once; `videoLoaded` or `videoFailed` follows.
    virtual void load(const QUrl& source) = 0;
    // Plays once, without looping; `videoEnded` follows the last frame.
    virtual void play() = 0;
    virtual void stop() = 0;
};

// The camera window's answer, as properties of the dialog once it has finished: accepted with the
// saved shot's path, or rejected with a failure's message (empty after a cancel).
inline constexpr char CameraShotProperty[] = "veltoShotPath";
inline constexpr char CameraFailureProperty[] = "veltoCameraFailure";

class Media
{
public:
    virtual ~Media() = default;
    virtual std::unique_ptr<VideoPlayer> createVideoPlayer(VideoListener& listener) = 0;
    // A modal window with the rear camera's live picture (else the first camera's), "التقاط" and
    // "إلغاء"; nothing when the machine has no camera.
    virtual QDialog* createCameraWindow(QWidget* parent) = 0;
};

// The module's entry: a function of this name returning the service, exported unmangled.
inline constexpr char EntryName[] = "veltoMediaModule";

// Opens the module once (openModuleEntry); nothing (with the
// reason in `why`) when it cannot be opened. The module stays open for the life of the process.
Media* loadMedia(QString* why = nullptr);

} // namespace velto::media
