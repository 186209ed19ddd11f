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
class Connectivity;
class Contacts;
class PrintService;
class ReceiptPrinterConnector;
class NetworkPrinterLink;
class BluetoothClient;
class BuiltInPrinter;
class ShareSheet;
class WhatsAppFiles;

// The services of one running application, created once the data backend is connected and
// handed to every screen. Tests build one with an embedded backend on a temporary file and fakes
// for the rest.
//
// The data backend, the preference store and the clock are always there, so they are references.
// A platform service is a pointer: a screen given none takes the path for a machine without it.
struct AppContext
{
    AppContext(BackendClient& backend, PreferenceStore& prefs, const Clock& clock,
               BuildSettings settings = {})
        : settings(std::move(settings)), backend(backend), prefs(prefs), clock(clock)
    {}

    BuildSettings settings;
    BackendClient& backend;
    PreferenceStore& prefs;
    const Clock& clock;
    Files* files = nullptr;
    AppInfo* appInfo = nullptr;
    ExternalLinks* links = nullptr;
    DesktopWindow* window = nullptr;
    Biometrics* biometrics = nullptr;
    AppLifecycle* lifecycle = nullptr;
    PushNotifications* push = nullptr;
    ImagePicker* imagePicker = nullptr;
    DesktopNotifications* notifications = nullptr;
    Connectivity* connectivity = nullptr;
    Contacts* contacts = nullptr;
    PrintService* printService = nullptr;
    ReceiptPrinterConnector* receiptPrinters = nullptr;
    NetworkPrinterLink* networkPrinter = nullptr;
    BluetoothClient* bluetooth = nullptr;
    BuiltInPrinter* builtInPrinter = nullptr;
    ShareSheet* share = nullptr;
    WhatsAppFiles* whatsAppFiles = nullptr;
};

} // namespace velto
