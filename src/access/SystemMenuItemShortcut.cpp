#include "access/SystemMenuItemShortcut.h"

#include "platform/KeyPoster.h"
#include "platform/Platform.h"

PostResult postSystemMenuItemShortcut(SystemMenuItem item)
{
    KeyPoster* poster = Platform::current().keyPoster;
    if (!poster) return PostResult::unavailable;
    switch (item) {
    case SystemMenuItem::copy: return poster->postSystemChord(SystemChord::copy);
    case SystemMenuItem::paste: return poster->postSystemChord(SystemChord::paste);
    case SystemMenuItem::cut: return poster->postSystemChord(SystemChord::cut);
    case SystemMenuItem::selectAll: return poster->postSystemChord(SystemChord::selectAll);
    case SystemMenuItem::editMenu: break;
    }
    return PostResult::unavailable;
}
