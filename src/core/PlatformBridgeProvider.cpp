#include "core/PlatformBridgeProvider.h"

#include "core/DiagnosticLogBridge.h"

#include <QtGlobal>

namespace QuivyxCore {

PlatformBridgeProvider& PlatformBridgeProvider::shared()
{
    static PlatformBridgeProvider provider;
    return provider;
}

void PlatformBridgeProvider::setBridge(std::shared_ptr<PlatformBridge> bridge)
{
    m_bridge = std::move(bridge);
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::platformBridgeRegistered);
}

PlatformBridge& PlatformBridgeProvider::requiredBridge() const
{
    if (!m_bridge)
        qFatal("PlatformBridge has not been registered. Call PlatformBridgeProvider.shared.bridge = YourBridge() in "
               "your app's launch sequence.");
    return *m_bridge;
}

ConfigurationStorageProvider& ConfigurationStorageProvider::shared()
{
    static ConfigurationStorageProvider provider;
    return provider;
}

PluginConfigurationStorage& ConfigurationStorageProvider::requiredStorage() const
{
    if (!m_storage) qFatal("PluginConfigurationStorage has not been registered.");
    return *m_storage;
}

}  // namespace QuivyxCore
