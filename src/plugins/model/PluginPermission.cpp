#include "plugins/model/PluginPermission.h"

#include "foundation/Localization.h"

namespace PluginPermissions {

std::optional<PluginPermission> fromName(const QString& name)
{
    return fromString<PluginPermission>(name);
}

QString localizedDescription(PluginPermission permission)
{
    static const bool registered = [] {
        Localization::addEnglish({
            {"Permission_Network", "Access the internet"},
            {"Permission_ClipboardRead", "Read content from your clipboard"},
            {"Permission_ClipboardWrite", "Write content to your clipboard"},
            {"Permission_LocalFileRead", "Read selected local files"},
            {"Permission_LocalFileWrite", "Create, move, rename, trash, or save local files in authorized locations"},
            {"Permission_Notifications", "Show system notifications"},
            {"Permission_Paste", "Paste content into the active application"},
            {"Permission_Share", "Share selected content with native sharing services"},
            {"Permission_UI", "Display custom Web UI. Only use this with extensions you trust."},
            {"Permission_AppleScript", "Run AppleScript code. This is a higher-risk automation capability."},
            {"Permission_ShellScript",
             "Run shell scripts. Shell scripts can perform broad system and network actions."},
        });
        return true;
    }();
    Q_UNUSED(registered);
    switch (permission) {
    case PluginPermission::network: return localized("Permission_Network");
    case PluginPermission::clipboardRead: return localized("Permission_ClipboardRead");
    case PluginPermission::clipboardWrite: return localized("Permission_ClipboardWrite");
    case PluginPermission::localFileRead: return localized("Permission_LocalFileRead");
    case PluginPermission::localFileWrite: return localized("Permission_LocalFileWrite");
    case PluginPermission::notifications: return localized("Permission_Notifications");
    case PluginPermission::paste: return localized("Permission_Paste");
    case PluginPermission::share: return localized("Permission_Share");
    case PluginPermission::ui: return localized("Permission_UI");
    case PluginPermission::runAppleScript: return localized("Permission_AppleScript");
    case PluginPermission::runShellScript: return localized("Permission_ShellScript");
    }
    return {};
}

}  // namespace PluginPermissions
