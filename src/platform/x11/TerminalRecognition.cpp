#include "platform/x11/TerminalRecognition.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

namespace TerminalRecognition {

Role roleKind(int atspiRole)
{
    switch (atspiRole) {
    case ATSPI_ROLE_TERMINAL: return Role::terminal;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
    case ATSPI_ROLE_DOCUMENT_PRESENTATION:
    case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME: return Role::text;
    default: return Role::other;
    }
}

std::optional<bool> holdsPtyMaster(qint64 pid, const QString& procRoot)
{
    if (pid <= 0) return std::nullopt;
    const QByteArray path = QStringLiteral("%1/%2/fd").arg(procRoot).arg(pid).toLocal8Bit();
    // Links only: following one (stat) could hang on a file of a stalled mount.
    DIR* dir = opendir(path.constData());
    if (!dir) return std::nullopt;
    bool any = false, pty = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        any = true;
        char target[64];
        const ssize_t n = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
        if (n <= 0) continue;  // closed meanwhile
        target[n] = '\0';
        if (!strcmp(target, "/dev/ptmx") || !strcmp(target, "/dev/pts/ptmx")) {
            pty = true;
            break;
        }
    }
    closedir(dir);
    // A live process with no descriptors at all is one whose descriptors are hidden from us.
    if (!any) return std::nullopt;
    return pty;
}

FocusedWindowKind classify(bool hasWindow, const Probes& probes)
{
    if (!hasWindow) return FocusedWindowKind::unknown;
    if (probes.hasKnownName && probes.hasKnownName()) return FocusedWindowKind::terminal;
    if (probes.focusedRole) {
        if (const std::optional<int> role = probes.focusedRole()) {
            switch (roleKind(*role)) {
            case Role::terminal: return FocusedWindowKind::terminal;
            case Role::text: return FocusedWindowKind::notTerminal;
            case Role::other: break;
            }
        }
    }
    const std::optional<bool> pty = probes.holdsPtyMaster ? probes.holdsPtyMaster() : std::nullopt;
    if (!pty) return FocusedWindowKind::unknown;
    return *pty ? FocusedWindowKind::terminal : FocusedWindowKind::notTerminal;
}

}  // namespace TerminalRecognition
