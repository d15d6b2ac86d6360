#include "platform/x11/X11Platform.h"

#include "platform/Platform.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Pasteboard.h"
// Desktop families.

X11Platform::X11Platform()
    : m_pasteboard(std::make_unique<X11Pasteboard>()),
      m_inputMonitor(std::make_unique<X11InputMonitor>()),
      m_keyPoster(std::make_unique<X11KeyPoster>()),
      m_hotKeys(std::make_unique<X11HotKeyCenter>()) {
    // Our own posted chords: the monitor hides their extra modifier events and tags the rest.
    m_keyPoster->setInputMonitor(m_inputMonitor.get());
    // Desktop families.
}

X11Platform::~X11Platform() {
    if (m_installed) Platform::install(Platform{});
}

bool X11Platform::isAvailable() { return X11Connection::isAvailable(); }

void X11Platform::install() {
    Platform services;
    services.pasteboard = m_pasteboard.get();
    services.inputMonitor = m_inputMonitor.get();
    services.keyPoster = m_keyPoster.get();
    services.hotKeys = m_hotKeys.get();
    // Desktop families.
    Platform::install(services);
    m_installed = true;
}
