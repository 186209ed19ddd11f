#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

namespace velto::app {

// The video player behind the about screen's header, reduced to what the header needs: load a
// source, play it once, stop, and the frames it shows. A test hands in one that answers as told.
class SplashPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading `source` and returns at once; `loaded` or `failed` follows.
    virtual void load(const QUrl& source) = 0;
    // Plays once, without looping; `ended` follows the last frame.
    virtual void play() = 0;
    virtual void stop() = 0;

signals:
    void loaded();
    void ended();
    void failed(const QString& message);
    void frameShown(const QImage& frame);
};

} // namespace velto::app
