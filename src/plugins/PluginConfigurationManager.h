#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

#include "plugins/model/Plugin.h"
#include "plugins/model/PluginConfigurationStatus.h"

// Whether each installed plug-in is ready to run and why not; guards the plug-in's stored
// settings against a changed settings structure.
class PluginConfigurationManager {
public:
    static PluginConfigurationManager& shared();

    // Runs the check, stores its result and posts the status notification on the main queue.
    // Main thread (it may disable the plug-in through the settings store).
    void checkConfiguration(const Plugin& plugin);
    // Never checked: not configured, no reasons.
    ConfigurationStatus status(const QString& pluginIdentifier) const;
    QList<UnavailabilityReason> reasons(const QString& pluginIdentifier) const;

    // SHA-256 of the settings' keys, types, defaults and option values; labels never count, and
    // the order is a fixed collation so the interface language never changes it.
    static QString configurationSchemaHash(const std::optional<QList<PluginConfigurationItem>>& items);
    // Digit runs by value, the rest case-insensitively.
    static bool standardOrderLess(const QString& a, const QString& b);

private:
    mutable std::mutex m_cacheLock;
    QHash<QString, ConfigurationStatus> m_statusCache;
    QHash<QString, QList<UnavailabilityReason>> m_reasonCache;
};
