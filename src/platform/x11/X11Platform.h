#pragma once

#include <memory>

class X11Pasteboard;
class X11InputMonitor;
class X11KeyPoster;
class X11HotKeyCenter;
class AtspiAccessibility;
class X11WindowServer;
class X11Workspace;
class SecretServiceKeychain;
class DBusUserNotifications;
class XdgAutostartLoginItem;
class QtScreenCapture;
class X11WindowManager;

// The X11 implementation of every platform family. The application creates it after
// QGuiApplication (on the xcb platform) and installs it into Platform::current(); destroying it
// uninstalls everything it installed.
class X11Platform {
public:
    X11Platform();
    ~X11Platform();
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    // Whether an X display answers.
    static bool isAvailable();

    void install();

    // Input and pasteboard families.
    X11Pasteboard& pasteboard() { return *m_pasteboard; }
    X11InputMonitor& inputMonitor() { return *m_inputMonitor; }
    X11KeyPoster& keyPoster() { return *m_keyPoster; }
    X11HotKeyCenter& hotKeys() { return *m_hotKeys; }

    // Desktop families.
    AtspiAccessibility& accessibility() { return *m_accessibility; }
    X11WindowServer& windowServer() { return *m_windowServer; }
    X11Workspace& workspace() { return *m_workspace; }
    SecretServiceKeychain& keychain() { return *m_keychain; }
    DBusUserNotifications& notifications() { return *m_notifications; }
    XdgAutostartLoginItem& loginItem() { return *m_loginItem; }
    QtScreenCapture& screenCapture() { return *m_screenCapture; }
    X11WindowManager& windowManager() { return *m_windowManager; }

private:
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11InputMonitor> m_inputMonitor;
    std::unique_ptr<X11KeyPoster> m_keyPoster;
    std::unique_ptr<X11HotKeyCenter> m_hotKeys;
    // Desktop families.
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<X11WindowServer> m_windowServer;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<SecretServiceKeychain> m_keychain;
    std::unique_ptr<DBusUserNotifications> m_notifications;
    std::unique_ptr<XdgAutostartLoginItem> m_loginItem;
    std::unique_ptr<QtScreenCapture> m_screenCapture;
    std::unique_ptr<X11WindowManager> m_windowManager;

    bool m_installed = false;
};
