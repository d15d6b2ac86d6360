#pragma once

// The desktop services the rest of the system reaches through the platform layer. The
// application installs the X11 implementations at start; tests install the fakes. Code above
// the platform layer includes the interface headers only, never x11/ or fake/.
class Pasteboard;
class InputMonitor;
class KeyPoster;
class HotKeyCenter;
class AccessibilityService;
class WindowServer;
class Workspace;
class Keychain;
class UserNotifications;
class LoginItem;
class ScreenCapture;
class WindowManager;

struct Platform {
    Pasteboard* pasteboard = nullptr;
    InputMonitor* inputMonitor = nullptr;
    KeyPoster* keyPoster = nullptr;
    HotKeyCenter* hotKeys = nullptr;
    AccessibilityService* accessibility = nullptr;
    WindowServer* windowServer = nullptr;
    Workspace* workspace = nullptr;
    Keychain* keychain = nullptr;
    UserNotifications* notifications = nullptr;
    LoginItem* loginItem = nullptr;
    ScreenCapture* screenCapture = nullptr;
    WindowManager* windowManager = nullptr;

    // The installed services; every member is null until an implementation is installed.
    static Platform& current();
    static void install(const Platform& services);
};
