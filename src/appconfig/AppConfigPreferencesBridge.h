#pragma once

#include "settings/PreferencesManager.h"

class AppConfigManager;

// Answers the settings store's per-application questions from the configuration store.
class AppConfigPreferencesBridge : public PreferencesAppConfigBridge {
public:
    explicit AppConfigPreferencesBridge(AppConfigManager& manager) : m_manager(manager) {}

    void updateGlobalToolbarActions(const QStringList& idsToAdd, const QSet<QString>& idsToRemove) override;
    void updateToolbarActionsEverywhere(const QStringList& idsToAdd, const QSet<QString>& idsToRemove) override;
    std::optional<DragOverrides> resolvedDragOverrides(const QString& bundleIdentifier) override;
    bool anyApplicationEnablesFileDragTrigger() override;
    bool anyApplicationEnablesFileDragCustomActions() override;

    // Installs a bridge over the shared store into the settings store.
    static void installShared();

private:
    AppConfigManager& m_manager;
};
