#include "app/AppPluginServices.h"

#include "actions/ActionEngine.h"
#include "ai/PluginAIPluginLookup.h"
#include "ai/PluginAIProviderProxyAuthorizer.h"
#include "app/AppDelegate.h"
#include "app/AppPluginAIServices.h"
#include "app/DesktopPlatformBridge.h"
#include "feedback/NotificationManager.h"
#include "plugins/PluginActionAdapters.h"
#include "plugins/PluginConfigurationManager.h"
#include "plugins/PluginInstaller.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginNetworkAuthorizationManager.h"
#include "plugins/runtime/PluginRuntime.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginScriptHost.h"
#include "plugins/web/PluginUIConsentHooks.h"
#include "plugins/web/PluginUIManager.h"

#include <QUuid>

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

// The core module's plug-in window requests, on the main thread, go to the plug-in UI manager.
void installPluginWindowHandlers()
{
    DesktopPlatformBridge::PluginWindowHandlers handlers;
    handlers.show = [](const QString& pluginIdentifier, const QString& htmlFilePath, const QVariantMap& options,
                       const std::optional<QString>& windowIdentifier, const QuivyxCore::ActionContext& core) {
        PluginUIManager& manager = PluginUIManager::shared();
        QString windowID = windowIdentifier.value_or(QString());
        if (windowID.isEmpty()) {
            const auto open = manager.windowController(pluginIdentifier);
            windowID = open ? open->first : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        }
        ActionContext context;
        context.selectedText = core.selectedText;
        context.sourceAppBundleID = core.sourceAppBundleID;
        context.screenPosition = core.screenPosition;
        context.canCut = core.canCut;
        context.canPaste = core.canPaste;
        manager.displayUI(pluginIdentifier, htmlFilePath, options, windowID, context);
    };
    handlers.evaluate = [](const QString& pluginIdentifier, const QString& script) {
        PluginUIManager& manager = PluginUIManager::shared();
        if (const auto open = manager.windowController(pluginIdentifier)) manager.postMessage(open->first, script);
    };
    handlers.close = [](const QString& pluginIdentifier) {
        PluginUIManager& manager = PluginUIManager::shared();
        if (const auto open = manager.windowController(pluginIdentifier)) manager.closeWindow(open->first);
    };
    DesktopPlatformBridge::setPluginWindowHandlers(std::move(handlers));

    // The script runtime's own interface calls, on the main thread.
    PluginRuntimeEnvironment::InterfaceHandlers& runtime = PluginRuntimeEnvironment::shared().interfaceHandlers;
    runtime.existingWindowID = [](const QString& pluginIdentifier) {
        const auto open = PluginUIManager::shared().windowController(pluginIdentifier);
        return open ? open->first : QString();
    };
    runtime.display = [](const QString& pluginIdentifier, const QString& htmlPath, const QVariantMap& options,
                         const QString& windowID, const ActionContext& context) {
        PluginUIManager::shared().displayUI(pluginIdentifier, htmlPath, options, windowID, context);
    };
    runtime.evaluate = [](const QString& windowID, const QString& script) {
        PluginUIManager::shared().postMessage(windowID, script);
    };
    runtime.close = [](const QString& windowID) { PluginUIManager::shared().closeWindow(windowID); };
    runtime.showLoadingIndicator = [](const NotificationPosition& position) {
        NotificationManager::shared().showLoadingIndicator(position);
    };
    runtime.hideLoadingIndicator = [] { NotificationManager::shared().hideLoadingIndicator(); };
}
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
    AppPluginAIServices::install();
    installPluginWindowHandlers();
    // File panels answer with a click outside the plug-in's windows too.
    PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler =
        PluginUIConsentHooks::install(&PluginUIManager::shared());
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
