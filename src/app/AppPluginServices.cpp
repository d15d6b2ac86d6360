#include "app/AppPluginServices.h"

#include "actions/ActionEngine.h"
#include "ai/PluginAIPluginLookup.h"
#include "ai/PluginAIProviderProxyAuthorizer.h"
#include "app/AppDelegate.h"
#include "plugins/PluginActionAdapters.h"
#include "plugins/PluginConfigurationManager.h"
#include "plugins/PluginInstaller.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginNetworkAuthorizationManager.h"
#include "plugins/runtime/PluginRuntime.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginScriptHost.h"

namespace {

// The AI side reads what it needs of a plug-in from the loaded manifests.
class ManagerPluginAILookup final : public PluginAIPluginLookup {
public:
    std::optional<PluginInfo> plugin(const QString& identifier) const override
    {
        const auto loaded = PluginManager::shared().plugin(identifier);
        if (!loaded || loaded->id() != identifier) return std::nullopt;
        PluginInfo info;
        info.identifier = loaded->id();
        for (const PluginConfigurationItem& item :
             loaded->manifest.configuration.value_or(QList<PluginConfigurationItem>{}))
            info.configuration.append({item.key, item.label.localizedValue(), item.type == ConfigurationType::secure});
        return info;
    }

    std::optional<QStringList> allowedProviders(const QString& pluginIdentifier, PluginAIUseCase useCase) const override
    {
        const auto loaded = PluginManager::shared().plugin(pluginIdentifier);
        if (!loaded || loaded->id() != pluginIdentifier) return std::nullopt;
        const auto configuration = loaded->manifest.aiConfiguration(useCase);
        if (!configuration) return std::nullopt;
        return configuration->allowedProviders.value_or(QStringList{});
    }
};

// Provider calls made for plug-ins ask the network authorization, as their direct requests do.
class NetworkProviderProxyAuthorizer final : public PluginAIProviderProxyAuthorizer {
public:
    bool authorizeProviderProxy(const Request& request) const override
    {
        return PluginNetworkAuthorizationManager::shared().authorizeProviderProxy(
            {request.pluginIdentifier, request.providerIdentifier, request.providerDisplayName, request.credentialKey,
             request.credentialLabel, request.usesGlobalAccount, request.endpointURL, request.apiSurface});
    }
};

}  // namespace

void AppPluginServices::install()
{
    static ManagerPluginAILookup lookup;
    PluginAIPluginLookup::install(&lookup);
    PluginRuntime::install();
    static NetworkProviderProxyAuthorizer proxyAuthorizer;
    PluginAIProviderProxyAuthorizer::install(&proxyAuthorizer);
    PluginRuntimeEnvironment::shared().authorizeHostHandler = [](const QString& pluginIdentifier, const QUrl& url,
                                                                 const QString& callName,
                                                                 const std::optional<QVariantMap>& details) {
        return PluginNetworkAuthorizationManager::shared().authorizeHost(pluginIdentifier, url, callName, details);
    };
    ActionEngine::shared().setPluginActionProvider(
        makePluginActionProvider(PluginManager::shared(), PluginConfigurationManager::shared()));
    AppDelegate::windowOpeners().pluginFile = [](const QString& path) {
        PluginInstaller::shared().installOpenedFile(path);
    };
    PluginScriptHost::warmUpJavaScriptEngine();
    PluginManager::shared().loadPlugins();
}
