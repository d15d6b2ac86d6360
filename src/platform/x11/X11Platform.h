#pragma once

#include <memory>

class X11Pasteboard;
class X11InputMonitor;
class X11KeyPoster;
class X11HotKeyCenter;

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

private:
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11InputMonitor> m_inputMonitor;
    std::unique_ptr<X11KeyPoster> m_keyPoster;
    std::unique_ptr<X11HotKeyCenter> m_hotKeys;
    // Desktop families.

    bool m_installed = false;
};
