#include "access/SystemMenuItemShortcut.h"

#include "platform/KeyPoster.h"
#include "platform/Platform.h"

void postSystemMenuItemShortcut(SystemMenuItem item)
{
    KeyPoster* poster = Platform::current().keyPoster;
    if (!poster) return;
    switch (item) {
    case SystemMenuItem::copy: poster->postSystemChord(SystemChord::copy); break;
    case SystemMenuItem::paste: poster->postSystemChord(SystemChord::paste); break;
    case SystemMenuItem::cut: poster->postSystemChord(SystemChord::cut); break;
    case SystemMenuItem::selectAll: poster->postSystemChord(SystemChord::selectAll); break;
    case SystemMenuItem::editMenu: break;
    }
}
