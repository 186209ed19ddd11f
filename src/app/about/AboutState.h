#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace velto {
struct AppContext;
}

namespace velto::app {

// What the about screen shows: the fixed list of features, the contacts and social pages from the
// build settings, the build's version and the rights notice, and the links it opens outside.
// It changes no data.
class AboutState : public QObject
{
    Q_OBJECT
public:
    enum class FeatureColour
    {
        BrightBlue,
        Green,
        Orange,
        Grey,
        Purple
    };
    enum class Social
    {
        Facebook,
        Instagram,
        WhatsApp
    };

    struct Feature
    {
        QString icon;
        QString title;
        QString description;
        FeatureColour colour;
    };
    struct Contact
    {
        QString icon;
        QString label;
        QString value;
        QUrl link;
    };
    struct SocialLink
    {
        Social kind;
        QUrl link;
    };

    explicit AboutState(AppContext& context, QObject* parent = nullptr);

    static const QList<Feature>& features();
    // The developer's phone, the support's phone and the web site, in that order.
    QList<Contact> contacts() const;
    // Facebook, Instagram and WhatsApp, in that order.
    QList<SocialLink> socialLinks() const;

    // The build's version; empty where the platform does not tell it.
    QString version() const { return m_version; }
    // The version line as shown: the word with one blank before it and two after, the version and
    // one blank.
    QString versionLine() const;
    QString rightsNotice() const;

    // Opens `link` in the outside application. A link that no application took is written to the
    // diagnostics only ("Could not launch " and the link); the screen does not change.
    bool launchExternalLink(const QUrl& link);

private:
    AppContext& m_context;
    QString m_version;
};

// The web site's address as a secure web link, whatever scheme it was written with.
QUrl secureWebLink(const QString& address);
// A "tel:" link for a phone as configured, without the blanks people write between its groups.
QUrl telephoneLink(const QString& phone);

} // namespace velto::app
