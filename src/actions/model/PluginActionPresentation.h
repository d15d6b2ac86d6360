#pragma once

#include <QString>

#include <optional>

#include "plugins/model/PluginIconTypes.h"

// How an action backed by a plug-in shows itself in the toolbar and lists: the texts passed in
// are already resolved for the current language.
struct PluginActionPresentation {
    QString title;
    std::optional<QString> iconName;
    std::optional<PluginIconType> iconType;
    std::optional<PluginLottieStillFrame> iconLottieStillFrame;

    // A plug-in with several actions shows each action's own title and icon; with one action, the
    // plug-in's name and icon. The manifest's icon type and still frame apply unless the action
    // shows an icon of its own that the manifest does not share.
    static PluginActionPresentation make(int manifestActionCount, const QString& actionTitle, const QString& pluginName,
                                         const std::optional<QString>& actionIcon,
                                         const std::optional<QString>& manifestIcon,
                                         const std::optional<PluginIconType>& manifestIconType,
                                         const std::optional<PluginLottieStillFrame>& manifestStillFrame);
};
