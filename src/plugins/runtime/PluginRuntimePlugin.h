#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

#include "plugins/model/PluginPermission.h"

// A manifest configuration item as the runtime reads it.
struct PluginRuntimeConfigurationItem {
    QString key;
    bool isSecure = false;
    // The item's default value (text, Boolean, integer or double), invalid when none.
    QVariant defaultValue;
};

// What the runtime needs of one installed plug-in. The plug-in manager fills it from the plug-in's
// manifest and package.
struct PluginRuntimePlugin {
    QString identifier;
    QList<PluginPermission> permissions;
    QList<PluginRuntimeConfigurationItem> configuration;
    // The script of the first manifest action that names one.
    std::optional<QString> entryScriptPath;
    // One package entry by its exact path; none when missing or unreadable.
    std::function<std::optional<QByteArray>(const QString& path)> readPackageEntry;
    // The manifest's name in the user's language, and the hosts of its network section in order.
    std::optional<QString> name;
    QStringList declaredNetworkHosts;

    bool hasPermission(PluginPermission permission) const { return permissions.contains(permission); }
    const PluginRuntimeConfigurationItem* configurationItem(const QString& key) const
    {
        for (const auto& item : configuration)
            if (item.key == key) return &item;
        return nullptr;
    }
};
