#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/NotificationCenter.h"
#include "plugins/model/Plugin.h"

class PluginHost;
class SerialQueue;

using PluginPtr = std::shared_ptr<const Plugin>;
using PluginList = QList<PluginPtr>;

// The one registry of installed plug-ins: loads the packages of the plug-ins folder (one load at
// a time, off the main thread), keeps them in the user's order, hands out one script host per
// plug-in on demand and releases idle ones.
class PluginManager {
public:
    static inline const QString checksumKey = QStringLiteral("PluginChecksums");
    static inline const QString unpackedFolderName = QStringLiteral("com.quivyx.plugins.unpacked");
    static inline const QString pluginsDidChange = QStringLiteral("com.Quivyx.pluginsDidChange");
    static inline const QString pluginSortOrderDidChange = QStringLiteral("com.Quivyx.pluginSortOrderDidChange");

    static PluginManager& shared();
    PluginManager();
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // A consistent snapshot; any thread.
    PluginList plugins() const;
    PluginPtr plugin(const QString& identifier) const;

    // Starts a reload and returns at once; the completion gets the new sorted list on the main
    // thread after it was published.
    void loadPlugins(std::function<void(const PluginList&)> completion = {});

    // The plug-in's host, made on demand; none for an unknown plug-in, one without a script, or
    // while no script runtime is registered.
    std::shared_ptr<PluginHost> host(const QString& identifier);
    // The registered host, never made.
    std::shared_ptr<PluginHost> existingHost(const QString& identifier) const;
    void scheduleIdleHostRelease(const QString& identifier, double delay);
    void releasePluginHostIfIdle(const QString& identifier);

    // Deletes the package (throws QuivyxError when it cannot), forgets the plug-in and reloads.
    void removePlugin(const Plugin& plugin);
    // Re-sorts by the order file and posts pluginsDidChange.
    void applySortOrderAndNotify();

    // Listed identifiers first, by their first position in `order`; the rest keep their order.
    static PluginList sortedByOrder(const PluginList& plugins, const QStringList& order);
    // The folder that holds the unpacked copies; none when it cannot be made private.
    static std::optional<QString> unpackedRootFolder();

    // Run once per loaded plug-in while a load goes on (the configuration status check).
    void setConfigurationCheck(std::function<void(PluginPtr)> check);

private:
    struct LoadResult;
    static PluginList loadAll(const std::function<void(PluginPtr)>& configurationCheck);
    void finishLoad(PluginList loaded, const std::function<void(const PluginList&)>& completion);
    static QStringList readOrderFile();
    void setPlugins(PluginList plugins);

    mutable std::mutex m_pluginsLock;
    PluginList m_plugins;
    mutable std::mutex m_hostsLock;
    QHash<QString, std::shared_ptr<PluginHost>> m_hosts;
    std::function<void(PluginPtr)> m_configurationCheck;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    NotificationObservation m_sortOrderObservation;
    // Last: destroyed first, running what is queued while the rest still exists.
    std::unique_ptr<SerialQueue> m_loadQueue;
};
