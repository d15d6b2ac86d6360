#include "plugins/model/PluginManifest.h"

PluginExtensionKind PluginManifest::effectiveExtensionKind() const
{
    if (extensionKind) return *extensionKind;
    for (const PluginShareTarget& target : shareTargets.value_or(QList<PluginShareTarget>{})) {
        const auto kinds = target.supportedContentKinds();
        if (kinds.contains(PluginShareContentKind::file) || kinds.contains(PluginShareContentKind::image))
            return PluginExtensionKind::fileAction;
    }
    for (const PluginAction& action : actions) {
        if (action.extensionKind == PluginExtensionKind::fileAction ||
            (action.supportedFileExtensions && !action.supportedFileExtensions->isEmpty()))
            return PluginExtensionKind::fileAction;
    }
    return PluginExtensionKind::textAction;
}
