#include "platform/x11/X11Platform.h"

#include "platform/Platform.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Pasteboard.h"
// Desktop families.
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/DBusUserNotifications.h"
#include "platform/x11/QtScreenCapture.h"
#include "platform/x11/SecretServiceKeychain.h"
#include "platform/x11/X11WindowManager.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XdgAutostartLoginItem.h"

X11Platform::X11Platform()
    : m_pasteboard(std::make_unique<X11Pasteboard>()),
      m_inputMonitor(std::make_unique<X11InputMonitor>()),
      m_keyPoster(std::make_unique<X11KeyPoster>()),
      m_hotKeys(std::make_unique<X11HotKeyCenter>())
{
    // Our own posted chords: the monitor hides their extra modifier events and tags the rest.
    m_keyPoster->setInputMonitor(m_inputMonitor.get());
    // A window a hot key brings forward asks for focus with the press's time.
    m_hotKeys->setInputMonitor(m_inputMonitor.get());
    // Desktop families.
    m_accessibility = std::make_unique<AtspiAccessibility>();
    m_keyPoster->setAccessibility(m_accessibility.get());
    m_windowServer = std::make_unique<X11WindowServer>();
    m_workspace = std::make_unique<X11Workspace>();
    m_keychain = std::make_unique<SecretServiceKeychain>();
    m_notifications = std::make_unique<DBusUserNotifications>();
    m_loginItem = std::make_unique<XdgAutostartLoginItem>();
    m_screenCapture = std::make_unique<QtScreenCapture>();
    m_windowManager = std::make_unique<X11WindowManager>();
}

X11Platform::~X11Platform()
{
    if (m_installed) Platform::install(Platform{});
}

bool X11Platform::isAvailable()
{
    return X11Connection::isAvailable();
}

void X11Platform::install()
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
