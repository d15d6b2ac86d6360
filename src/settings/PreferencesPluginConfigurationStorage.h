#pragma once

#include "core/PlatformBridge.h"

class PreferencesManager;

// The application's plug-in configuration storage for the core module: the settings store's
// plug-in configuration values (secrets in the keychain). A secret that cannot be stored is
// written to the system log, since the interface has no error to return.
class PreferencesPluginConfigurationStorage : public QuivyxCore::PluginConfigurationStorage {
public:
    explicit PreferencesPluginConfigurationStorage(PreferencesManager& preferences) : m_preferences(preferences) {}
    std::optional<QString> value(const QString& key, const QString& pluginIdentifier, bool isSecret) override;
    void setValue(const QString& value, const QString& key, const QString& pluginIdentifier, bool isSecret) override;

private:
    PreferencesManager& m_preferences;
};
