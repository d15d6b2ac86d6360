#pragma once

#include "platform/KeyPoster.h"

#include <QString>

#include <functional>
#include <optional>

// Tells whether the focused window is a terminal, from what the window is rather than what it is
// called: a known WM_CLASS name first (cheap), then the role of the focused accessible object
// where the application exposes one, then whether the window's process holds a pty master.
// The role comes before the pty so that an editor with a terminal panel is still an editor while
// its text has the focus.
namespace TerminalRecognition {

// What the role of the focused accessible object says.
enum class Role { terminal, text, other };
Role roleKind(int atspiRole);

// Whether process `pid` holds a pty master (/dev/ptmx open); absent when its descriptors cannot
// be read (gone, another user's, no /proc).
std::optional<bool> holdsPtyMaster(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

// The facts about the focused window, each asked only when the ones before it did not decide.
struct Probes {
    std::function<bool()> hasKnownName;                   // WM_CLASS instance or class in the list
    std::function<std::optional<int>()> focusedRole;      // AtspiRole; absent: none exposed or no answer in time
    std::function<std::optional<bool>()> holdsPtyMaster;  // absent: cannot tell
};
// `hasWindow` false: no focus window that belongs to a managed client (PointerRoot, None, the
// root or the window manager's own window).
FocusedWindowKind classify(bool hasWindow, const Probes& probes);

}  // namespace TerminalRecognition
