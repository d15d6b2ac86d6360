#pragma once

#include <memory>

class FakePasteboard;
class FakeInputMonitor;
class FakeKeyPoster;
class FakeHotKeyCenter;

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

private:
    std::unique_ptr<FakePasteboard> m_pasteboard;
    std::unique_ptr<FakeInputMonitor> m_inputMonitor;
    std::unique_ptr<FakeKeyPoster> m_keyPoster;
    std::unique_ptr<FakeHotKeyCenter> m_hotKeys;
    // Desktop families.

    bool m_installed = false;
};
