#pragma once

#include "core/PluginSource.h"
#include "core/RemoteCatalog.h"

#include <QString>

namespace QuivyxCore {

// Where a catalog entry stands for this installation.
class StorePluginStatus {
public:
    enum class Case { installed, updateAvailable, notInstalled, installing };

    static StorePluginStatus installed(QString version)
    {
        return StorePluginStatus(Case::installed, std::move(version));
    }
    static StorePluginStatus updateAvailable(QString current, QString newVersion)
    {
        return StorePluginStatus(Case::updateAvailable, std::move(current), std::move(newVersion));
    }
    static StorePluginStatus notInstalled() { return StorePluginStatus(Case::notInstalled); }
    static StorePluginStatus installing() { return StorePluginStatus(Case::installing); }

    Case kind() const { return m_case; }
    // installed: the version; updateAvailable: the current version.
    const QString& version() const { return m_first; }
    const QString& current() const { return m_first; }
    const QString& newVersion() const { return m_second; }

    friend bool operator==(const StorePluginStatus&, const StorePluginStatus&) = default;

private:
    explicit StorePluginStatus(Case c, QString first = {}, QString second = {})
        : m_case(c), m_first(std::move(first)), m_second(std::move(second))
    {}
    Case m_case;
    QString m_first;
    QString m_second;
};

// One catalog entry as the store lists it. Identified by the remote entry's id.
struct StorePlugin {
    RemotePlugin remote;
    PluginSource source;
    StorePluginStatus status = StorePluginStatus::notInstalled();

    const QString& id() const { return remote.id; }

    friend bool operator==(const StorePlugin&, const StorePlugin&) = default;
};

// The remote entry and the source's id only: status and other source fields do not take part.
size_t qHash(const StorePlugin& plugin, size_t seed = 0);

}  // namespace QuivyxCore
