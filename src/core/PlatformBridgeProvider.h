#pragma once

#include "core/PlatformBridge.h"

#include <memory>

namespace QuivyxCore {

// The registry through which the core module reaches the host's platform bridge. Assigned once
// on the main thread at launch, before any reader exists.
class PlatformBridgeProvider {
public:
    static PlatformBridgeProvider& shared();

    const std::shared_ptr<PlatformBridge>& bridge() const { return m_bridge; }
    // Stores the bridge (none included), releases the previous one, then reports "C01" to the
    // diagnostic log bridge.
    void setBridge(std::shared_ptr<PlatformBridge> bridge);
    // The stored bridge; stops the process when none is registered.
    PlatformBridge& requiredBridge() const;

private:
    PlatformBridgeProvider() = default;
    std::shared_ptr<PlatformBridge> m_bridge;
};

// The registry of the host's plug-in configuration storage.
class ConfigurationStorageProvider {
public:
    static ConfigurationStorageProvider& shared();

    const std::shared_ptr<PluginConfigurationStorage>& storage() const { return m_storage; }
    void setStorage(std::shared_ptr<PluginConfigurationStorage> storage) { m_storage = std::move(storage); }
    // The stored storage; stops the process when none is registered.
    PluginConfigurationStorage& requiredStorage() const;

private:
    ConfigurationStorageProvider() = default;
    std::shared_ptr<PluginConfigurationStorage> m_storage;
};

}  // namespace QuivyxCore
