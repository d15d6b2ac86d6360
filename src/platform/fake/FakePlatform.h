#pragma once

#include <memory>

class FakePasteboard;
class FakeInputMonitor;
class FakeKeyPoster;
class FakeHotKeyCenter;
class FakeAccessibility;
class FakeWindowServer;
class FakeWorkspace;
class FakeKeychain;
class FakeUserNotifications;
class FakeLoginItem;
class FakeScreenCapture;
class FakeWindowManager;

// One scriptable fake of every platform family. Tests create it, script it through the accessors
// and install it into Platform::current(); destroying it uninstalls everything it installed.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Installs every fake into Platform::current().
    void install();

    // Input and pasteboard families.
    FakePasteboard& pasteboard() { return *m_pasteboard; }
    FakeInputMonitor& inputMonitor() { return *m_inputMonitor; }
    FakeKeyPoster& keyPoster() { return *m_keyPoster; }
    FakeHotKeyCenter& hotKeys() { return *m_hotKeys; }

    // Desktop families.
    FakeAccessibility& accessibility() { return *m_accessibility; }
    FakeWindowServer& windowServer() { return *m_windowServer; }
    FakeWorkspace& workspace() { return *m_workspace; }
    FakeKeychain& keychain() { return *m_keychain; }
    FakeUserNotifications& notifications() { return *m_notifications; }
    FakeLoginItem& loginItem() { return *m_loginItem; }
    FakeScreenCapture& screenCapture() { return *m_screenCapture; }
    FakeWindowManager& windowManager() { return *m_windowManager; }

private:
    std::unique_ptr<FakePasteboard> m_pasteboard;
    std::unique_ptr<FakeInputMonitor> m_inputMonitor;
    std::unique_ptr<FakeKeyPoster> m_keyPoster;
    std::unique_ptr<FakeHotKeyCenter> m_hotKeys;
    // Desktop families.
    std::unique_ptr<FakeAccessibility> m_accessibility;
    std::unique_ptr<FakeWindowServer> m_windowServer;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<FakeUserNotifications> m_notifications;
    std::unique_ptr<FakeLoginItem> m_loginItem;
    std::unique_ptr<FakeScreenCapture> m_screenCapture;
    std::unique_ptr<FakeWindowManager> m_windowManager;

    bool m_installed = false;
};
