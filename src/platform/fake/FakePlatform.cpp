#include "platform/fake/FakePlatform.h"

#include "platform/Platform.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
// Desktop families.
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeScreenCapture.h"
#include "platform/fake/FakeUserNotifications.h"
#include "platform/fake/FakeWindowManager.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"

FakePlatform::FakePlatform()
    : m_pasteboard(std::make_unique<FakePasteboard>()),
      m_inputMonitor(std::make_unique<FakeInputMonitor>()),
      m_keyPoster(std::make_unique<FakeKeyPoster>()),
      m_hotKeys(std::make_unique<FakeHotKeyCenter>())
{
    // Posted keys travel through the fake desktop like real ones: the monitors see them, tagged.
    m_keyPoster->setInputMonitor(m_inputMonitor.get());
    // Desktop families.
    m_accessibility = std::make_unique<FakeAccessibility>();
    m_windowServer = std::make_unique<FakeWindowServer>();
    m_workspace = std::make_unique<FakeWorkspace>();
    m_keychain = std::make_unique<FakeKeychain>();
    m_notifications = std::make_unique<FakeUserNotifications>();
    m_loginItem = std::make_unique<FakeLoginItem>();
    m_screenCapture = std::make_unique<FakeScreenCapture>();
    m_windowManager = std::make_unique<FakeWindowManager>();
}

FakePlatform::~FakePlatform()
{
    if (m_installed) Platform::install(Platform{});
}

void FakePlatform::install()
{
    Platform services;
    services.pasteboard = m_pasteboard.get();
    services.inputMonitor = m_inputMonitor.get();
    services.keyPoster = m_keyPoster.get();
    services.hotKeys = m_hotKeys.get();
    // Desktop families.
    services.accessibility = m_accessibility.get();
    services.windowServer = m_windowServer.get();
    services.workspace = m_workspace.get();
    services.keychain = m_keychain.get();
    services.notifications = m_notifications.get();
    services.loginItem = m_loginItem.get();
    services.screenCapture = m_screenCapture.get();
    services.windowManager = m_windowManager.get();
    Platform::install(services);
    m_installed = true;
}
