#include "actions/model/PluginActionPresentation.h"

PluginActionPresentation PluginActionPresentation::make(int manifestActionCount, const QString& actionTitle,
                                                        const QString& pluginName,
                                                        const std::optional<QString>& actionIcon,
                                                        const std::optional<QString>& manifestIcon,
                                                        const std::optional<PluginIconType>& manifestIconType,
                                                        const std::optional<PluginLottieStillFrame>& manifestStillFrame)
{
    const bool several = manifestActionCount > 1;
    PluginActionPresentation p;
    p.title = several ? actionTitle : pluginName;
    const bool ownIcon = several && actionIcon.has_value();
    p.iconName = ownIcon ? actionIcon : manifestIcon;
    if (!(ownIcon && (!manifestIcon || *manifestIcon != *actionIcon))) {
        p.iconType = manifestIconType;
        p.iconLottieStillFrame = manifestStillFrame;
    }
    return p;
}
