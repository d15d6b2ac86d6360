#include "plugins/runtime/PluginRuntime.h"

#include "plugins/PluginHost.h"
#include "plugins/PluginManager.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginScriptHost.h"

namespace PluginRuntime {

PluginRuntimePlugin runtimePlugin(const Plugin& plugin)
{
    PluginRuntimePlugin description;
    description.identifier = plugin.manifest.identifier;
    description.permissions = plugin.manifest.permissions.value_or(QList<PluginPermission>());
    for (const PluginConfigurationItem& item :
         plugin.manifest.configuration.value_or(QList<PluginConfigurationItem>())) {
        PluginRuntimeConfigurationItem runtimeItem;
        runtimeItem.key = item.key;
        runtimeItem.isSecure = item.type == ConfigurationType::secure;
        if (item.defaultValue)
            runtimeItem.defaultValue =
                std::visit([](const auto& value) { return QVariant::fromValue(value); }, item.defaultValue->value);
        description.configuration.append(runtimeItem);
    }
    for (const PluginAction& action : plugin.manifest.actions) {
        if (action.script) {
            description.entryScriptPath = *action.script;
            break;
        }
    }
    description.readPackageEntry = plugin.readPackageEntry;
    description.name = plugin.manifest.name.localizedValue();
    if (plugin.manifest.network && plugin.manifest.network->domains)
        for (const PluginNetworkDomainDeclaration& domain : *plugin.manifest.network->domains)
            description.declaredNetworkHosts.append(domain.host);
    return description;
}

void install()
{
    PluginHostFactory::setFactory([](std::shared_ptr<const Plugin> plugin) -> std::shared_ptr<PluginHost> {
        if (!plugin) return nullptr;
        return std::make_shared<PluginScriptHost>(runtimePlugin(*plugin));
    });
    PluginAPIActivity::setQueries({&PluginAPI::hasActiveFetchStream, &PluginAPI::hasPendingAsyncOperations,
                                   &PluginAPI::hasNativeInteractiveSessions});
    PluginRuntimeEnvironment::shared().idleHostReleaseHandler = [](const QString& identifier, double delay) {
        PluginManager::shared().scheduleIdleHostRelease(identifier, delay);
    };
}

}  // namespace PluginRuntime
