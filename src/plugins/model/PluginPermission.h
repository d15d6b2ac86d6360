#pragma once

#include <QString>

#include <optional>

#include "settings/StoredEnum.h"

// A capability a plug-in asks for in its manifest; the script API refuses calls it did not list.
enum class PluginPermission {
    network,
    clipboardRead,
    clipboardWrite,
    localFileRead,
    localFileWrite,
    notifications,
    paste,
    share,
    ui,
    runAppleScript,
    runShellScript,
};
QUIVYX_STORED_ENUM(
    PluginPermission, {PluginPermission::network, "network"}, {PluginPermission::clipboardRead, "clipboardRead"},
    {PluginPermission::clipboardWrite, "clipboardWrite"}, {PluginPermission::localFileRead, "localFileRead"},
    {PluginPermission::localFileWrite, "localFileWrite"}, {PluginPermission::notifications, "notifications"},
    {PluginPermission::paste, "paste"}, {PluginPermission::share, "share"}, {PluginPermission::ui, "ui"},
    {PluginPermission::runAppleScript, "runAppleScript"}, {PluginPermission::runShellScript, "runShellScript"});

inline size_t qHash(PluginPermission permission, size_t seed = 0) noexcept
{
    return ::qHash(int(permission), seed);
}

namespace PluginPermissions {
// Exact, case-sensitive name.
std::optional<PluginPermission> fromName(const QString& name);
// The sentence the information panel lists for the permission.
QString localizedDescription(PluginPermission permission);
}  // namespace PluginPermissions
