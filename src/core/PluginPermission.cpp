#include "core/PluginPermission.h"

namespace QuivyxCore {

QString displayDescription(PluginPermission permission)
{
    switch (permission) {
    case PluginPermission::network: return QStringLiteral("Access the internet");
    case PluginPermission::clipboardRead: return QStringLiteral("Read content from your clipboard");
    case PluginPermission::clipboardWrite: return QStringLiteral("Write content to your clipboard");
    case PluginPermission::localFileRead: return QStringLiteral("Read selected local files");
    case PluginPermission::localFileWrite:
        return QStringLiteral("Create, move, rename, trash, or save local files in authorized locations");
    case PluginPermission::notifications: return QStringLiteral("Show system notifications");
    case PluginPermission::paste: return QStringLiteral("Paste content into the active application");
    case PluginPermission::ui: return QStringLiteral("Display custom user interface elements");
    case PluginPermission::runAppleScript: return QStringLiteral("Run AppleScript code");
    case PluginPermission::runShellScript: return QStringLiteral("Run shell scripts");
    }
    return {};
}

}  // namespace QuivyxCore
