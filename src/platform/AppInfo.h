#pragma once

#include <QString>

namespace velto {

class AppInfo
{
public:
    virtual ~AppInfo() = default;
    virtual QString version() const = 0;      // dotted, e.g. "1.2.0"
    virtual QString platformName() const = 0; // "windows", "android", "ios"; desktop builds say "windows"
};

// The version is the build's project version.
class BuildAppInfo : public AppInfo
{
public:
    QString version() const override;
    QString platformName() const override;
};

} // namespace velto
