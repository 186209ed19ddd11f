#pragma once

#include "app/about/SplashPlayer.h"

#include <QStringList>

namespace velto::test {

// A splash player that does only what the test tells it, and records what it was asked.
class FakeSplashPlayer : public app::SplashPlayer
{
    Q_OBJECT
public:
    using app::SplashPlayer::SplashPlayer;

    void load(const QUrl& source) override { calls << QStringLiteral("load ") + source.toString(); }
    void play() override { calls << QStringLiteral("play"); }
    void stop() override { calls << QStringLiteral("stop"); }

    // A frame of one colour, as a decoder would hand it over.
    void showFrame(Qt::GlobalColor colour)
    {
        QImage frame(64, 22, QImage::Format_RGB32);
        frame.fill(colour);
        emit frameShown(frame);
    }

    QStringList calls;
};

} // namespace velto::test
