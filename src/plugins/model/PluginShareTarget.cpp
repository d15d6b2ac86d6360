#include "plugins/model/PluginShareTarget.h"

QSet<PluginShareContentKind> PluginShareTarget::supportedContentKinds() const
{
    if (!supportedContent.isEmpty())
        return QSet<PluginShareContentKind>(supportedContent.begin(), supportedContent.end());
    using K = PluginShareContentKind;
    switch (kind) {
    case PluginShareTargetKind::systemPicker: return {K::text, K::url, K::file, K::image};
    case PluginShareTargetKind::airDrop: return {K::url, K::file, K::image};
    case PluginShareTargetKind::urlScheme: return {K::text, K::url};
    case PluginShareTargetKind::openWithApp: return {K::file, K::image};
    }
    return {};
}
