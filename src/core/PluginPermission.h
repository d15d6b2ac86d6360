#pragma once

#include "core/EnumText.h"

#include <QString>

#include <array>
#include <utility>

namespace QuivyxCore {

// A permission kind that a plug-in manifest requests.
enum class PluginPermission {
    network,
    clipboardRead,
    clipboardWrite,
    localFileRead,
    localFileWrite,
    notifications,
    paste,
    ui,
    runAppleScript,
    runShellScript,
};

template <>
struct EnumTexts<PluginPermission> {
    static constexpr std::array<std::pair<PluginPermission, const char*>, 10> items{{
        {PluginPermission::network, "network"},
        {PluginPermission::clipboardRead, "clipboardRead"},
        {PluginPermission::clipboardWrite, "clipboardWrite"},
        {PluginPermission::localFileRead, "localFileRead"},
        {PluginPermission::localFileWrite, "localFileWrite"},
        {PluginPermission::notifications, "notifications"},
        {PluginPermission::paste, "paste"},
        {PluginPermission::ui, "ui"},
        {PluginPermission::runAppleScript, "runAppleScript"},
        {PluginPermission::runShellScript, "runShellScript"},
    }};
};

// The fixed English sentence shown for a permission.
QString displayDescription(PluginPermission permission);

}  // namespace QuivyxCore
