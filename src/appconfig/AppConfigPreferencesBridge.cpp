#include "appconfig/AppConfigPreferencesBridge.h"

#include "appconfig/AppConfigManager.h"

void AppConfigPreferencesBridge::updateGlobalToolbarActions(const QStringList& idsToAdd,
                                                            const QSet<QString>& idsToRemove)
{
    m_manager.updateGlobalToolbarActions(idsToAdd, idsToRemove);
}

void AppConfigPreferencesBridge::updateToolbarActionsEverywhere(const QStringList& idsToAdd,
                                                                const QSet<QString>& idsToRemove)
{
    m_manager.updateToolbarActionsEverywhere(idsToAdd, idsToRemove);
}

std::optional<PreferencesAppConfigBridge::DragOverrides> AppConfigPreferencesBridge::resolvedDragOverrides(
    const QString& bundleIdentifier)
{
    const auto resolution = m_manager.resolveTriggerConfiguration(bundleIdentifier);
    if (!resolution) return std::nullopt;
    const AppBehaviorConfig& b = resolution->config.behavior;
    return DragOverrides{b.isFileDragTriggerDisabled, b.isFileDragCustomActionsDisabled,
                         b.inheritsFileDragTriggerConfig, resolution->config.dragTriggerConfig};
}

bool AppConfigPreferencesBridge::anyApplicationEnablesFileDragTrigger()
{
    return m_manager.anyAppEnablesFileDragTrigger();
}

bool AppConfigPreferencesBridge::anyApplicationEnablesFileDragCustomActions()
{
    return m_manager.anyAppEnablesFileDragCustomActions();
}

void AppConfigPreferencesBridge::installShared()
{
    static AppConfigPreferencesBridge bridge(AppConfigManager::shared());
    PreferencesManager::setAppConfigBridge(&bridge);
}
