#pragma once

#include "app/about/SplashVideo.h"
#include "ui/Page.h"

#include <QList>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace velto {
struct AppContext;
}

namespace velto::app {

class AboutHeader;
class AboutState;
class SplashPlayer;

// The page that presents the application: the header video, the pitch, the features, the
// contacts, the social pages, the version and the rights notice. Without a player given it plays
// the shipped splash video through Qt Multimedia.
class AboutScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit AboutScreen(AppContext& context, SplashPlayer* player = nullptr,
                         int watchdogMs = SplashVideo::defaultWatchdogMs, QWidget* parent = nullptr);

    AboutState* state() const { return m_state; }
    SplashVideo* video() const { return m_video; }
    AboutHeader* header() const { return m_header; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QToolButton* backButton() const { return m_back; }
    const QList<QWidget*>& featureCards() const { return m_features; }
    const QList<QPushButton*>& contactTiles() const { return m_contacts; }
    const QList<QToolButton*>& socialButtons() const { return m_socials; }
    QLabel* versionLabel() const { return m_version; }

private:
    QWidget* buildBody(QWidget* parent);

    AboutState* m_state;
    SplashVideo* m_video;
    AboutHeader* m_header;
    QScrollArea* m_scroll;
    QToolButton* m_back;
    QList<QWidget*> m_features;
    QList<QPushButton*> m_contacts;
    QList<QToolButton*> m_socials;
    QLabel* m_version = nullptr;
};

} // namespace velto::app
