#pragma once

#include <QString>
#include <QUrl>

namespace velto {

// Opens links and files in the outside application.
class ExternalLinks
{
public:
    virtual ~ExternalLinks() = default;
    // false when no application took the link.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens a file with its default application; the path is handed over as one argument,
    // never through a shell.
    virtual bool openFile(const QString& path) = 0;
};

class DesktopExternalLinks : public ExternalLinks
{
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
};

} // namespace velto
