#include "settings/PreferencesPluginConfigurationStorage.h"

#include "settings/PreferencesManager.h"

std::optional<QString> PreferencesPluginConfigurationStorage::value(const QString& key, const QString& pluginIdentifier,
                                                                     bool isSecret)
{
    return preferences_.pluginConfigurationValue(key, pluginIdentifier, isSecret);
}

void PreferencesPluginConfigurationStorage::setValue(const QString& value, const QString& key,
                                                     const QString& pluginIdentifier, bool isSecret)
{
    // A failed secret is logged by the settings store itself.
    preferences_.setPluginConfigurationValue(value, key, pluginIdentifier, isSecret);
}
