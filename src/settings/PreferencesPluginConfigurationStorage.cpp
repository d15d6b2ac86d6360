#include "settings/PreferencesPluginConfigurationStorage.h"

#include "settings/PreferencesManager.h"

std::optional<QString> PreferencesPluginConfigurationStorage::value(const QString& key, const QString& pluginIdentifier,
                                                                    bool isSecret)
{
    return m_preferences.pluginConfigurationValue(key, pluginIdentifier, isSecret);
}

void PreferencesPluginConfigurationStorage::setValue(const QString& value, const QString& key,
                                                     const QString& pluginIdentifier, bool isSecret)
{
    // A failed secret is logged by the settings store itself.
    m_preferences.setPluginConfigurationValue(value, key, pluginIdentifier, isSecret);
}
