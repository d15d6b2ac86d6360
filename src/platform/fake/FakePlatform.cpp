#include "platform/fake/FakePlatform.h"

#include "platform/Platform.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
// Desktop families.

FakePlatform::FakePlatform()
    : m_pasteboard(std::make_unique<FakePasteboard>()),
      m_inputMonitor(std::make_unique<FakeInputMonitor>()),
      m_keyPoster(std::make_unique<FakeKeyPoster>()),
      m_hotKeys(std::make_unique<FakeHotKeyCenter>()) {
    // Posted keys travel through the fake desktop like real ones: the monitors see them, tagged.
    m_keyPoster->setInputMonitor(m_inputMonitor.get());
    // Desktop families.
}

FakePlatform::~FakePlatform() {
    if (m_installed) Platform::install(Platform{});
}

void FakePlatform::install() {
    Platform services;
    services.pasteboard = m_pasteboard.get();
    services.inputMonitor = m_inputMonitor.get();
    services.keyPoster = m_keyPoster.get();
    services.hotKeys = m_hotKeys.get();
    // Desktop families.
    Platform::install(services);
    m_installed = true;
}
