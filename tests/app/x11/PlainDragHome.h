#pragma once

#include "appconfig/AppConfigManager.h"
#include "foundation/UserDefaults.h"

// Readies the private home a real quivyx process starts in: the guide is done, and a plain drag to
// either side is the selection gesture (xterm opens its menu on Ctrl+press, so the default Ctrl drag
// cannot select there). False when the configuration cannot be written.
inline bool preparePlainDragHome()
{
    sharedDefaults().set(QStringLiteral("onboarding.mac.direct.completedVersion"), 2);
    sharedDefaults().synchronize();
    AppConfigManager configs(AppConfigManager::Environment::standard());
    configs.loadConfigurations();
    AppBehaviorConfig& behavior = configs.globalConfig.behavior;
    behavior.isSwipeRightSelectionDisabled = true;
    behavior.isSwipeLeftSelectionDisabled = true;
    behavior.isSlideSelectionDisabled = false;
    behavior.slideSelectionTriggerKey = ToolbarTriggerKey::none;
    behavior.slideSelectionTriggerShortcut.reset();
    return configs.saveGlobalConfig();
}
