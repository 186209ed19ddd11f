#pragma once

#include "core/BuildSettings.h"

namespace velto {

class BackendClient;
class PreferenceStore;
class Clock;
class Files;
class AppInfo;
class ExternalLinks;
class DesktopWindow;
class Biometrics;
class AppLifecycle;
class PushNotifications;
class ImagePicker;
class DesktopNotifications;

// The services of one running application, created once at start-up and handed to every
// screen. Tests build one with an embedded backend on a temporary file and fakes for the rest.
// Later platform services (biometrics, printers, push …) are added here as their screens come.
struct AppContext
{
    BuildSettings settings;
    BackendClient* backend = nullptr;
    PreferenceStore* prefs = nullptr;
    Clock* clock = nullptr;
    Files* files = nullptr;
    AppInfo* appInfo = nullptr;
    ExternalLinks* links = nullptr;
    DesktopWindow* window = nullptr;
    Biometrics* biometrics = nullptr;
    AppLifecycle* lifecycle = nullptr;
    PushNotifications* push = nullptr;
    ImagePicker* imagePicker = nullptr;
    DesktopNotifications* notifications = nullptr;
};

} // namespace velto
