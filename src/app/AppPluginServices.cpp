#include "app/AppPluginServices.h"

#include "actions/ActionEngine.h"
#include "ai/PluginAIPluginLookup.h"
#include "ai/PluginAIProviderProxyAuthorizer.h"
#include "app/AppDelegate.h"
#include "app/AppPluginAIServices.h"
#include "app/AppWebWarmUp.h"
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
#include "plugins/web/PluginWindowRoutes.h"
#include "app/AppWebHostRoutes.h"

#include <QApplication>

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

// The plug-in windows, in the web host process; made on first use, the process on first window.
PluginWindowRoutes* appPluginWindowRoutes()
{
    return &AppWebHostRoutes::shared();
}

// The core module's plug-in window requests, on the main thread, go to the plug-in windows of the
// web host.
void installPluginWindowHandlers()
{
    DesktopPlatformBridge::PluginWindowHandlers handlers;
    handlers.show = [](const QString& pluginIdentifier, const QString& htmlFilePath, const QVariantMap& options,
                       const std::optional<QString>& windowIdentifier, const QuivyxCore::ActionContext& core) {
        auto* routes = appPluginWindowRoutes();
        if (!routes) return;
        ActionContext context;
        context.selectedText = core.selectedText;
        context.sourceAppBundleID = core.sourceAppBundleID;
        context.screenPosition = core.screenPosition;
        context.canCut = core.canCut;
        context.canPaste = core.canPaste;
        routes->display(pluginIdentifier, htmlFilePath, options, windowIdentifier, context);
    };
    handlers.evaluate = [](const QString& pluginIdentifier, const QString& script) {
        if (auto* routes = appPluginWindowRoutes())
            routes->evaluate(pluginIdentifier, script);
    };
    handlers.close = [](const QString& pluginIdentifier) {
        if (auto* routes = appPluginWindowRoutes())
            routes->close(pluginIdentifier);
    };
    DesktopPlatformBridge::setPluginWindowHandlers(std::move(handlers));

    // The script runtime's own interface calls, on the main thread.
    PluginRuntimeEnvironment::InterfaceHandlers& runtime = PluginRuntimeEnvironment::shared().interfaceHandlers;
    runtime.existingWindowID = [](const QString& pluginIdentifier) {
        auto* routes = appPluginWindowRoutes();
        return routes ? routes->existingWindowID(pluginIdentifier) : QString();
    };
    runtime.display = [](const QString& pluginIdentifier, const QString& htmlPath, const QVariantMap& options,
                         const QString& windowID, const ActionContext& context) {
        if (auto* routes = appPluginWindowRoutes())
            routes->display(pluginIdentifier, htmlPath, options, windowID, context);
    };
    runtime.evaluate = [](const QString& windowID, const QString& script) {
        if (auto* routes = appPluginWindowRoutes())
            routes->evaluateInWindow(windowID, script);
    };
    runtime.close = [](const QString& windowID) {
        if (auto* routes = appPluginWindowRoutes())
            routes->closeWindow(windowID);
    };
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
    PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler = [](const QString& pluginIdentifier,
                                                                           bool suppress) {
        if (auto* routes = appPluginWindowRoutes())
            routes->holdOutsideClicks(pluginIdentifier, suppress);
    };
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
    AppDelegate::pluginFileInstaller() = [](const QString& path, std::function<void()> finished) {
        PluginInstaller::shared().installFile(
            QUrl::fromLocalFile(path), QApplication::activeWindow(), {},
            [finished](const PluginInstallationOutcome& outcome) {
                if (finished) finished();
                if (const auto request = PluginInstaller::outcomeNotification(outcome))
                    NotificationManager::shared().presentFeedback(*request);
            },
            true);
    };
    AppWebWarmUp::install();
    // The engine's library is large and only plug-ins run scripts: it is loaded and warmed once
    // plug-ins are found, never for a start without any.
    PluginManager::shared().loadPlugins([](const PluginList& plugins) {
        if (!plugins.isEmpty()) PluginScriptHost::warmUpJavaScriptEngine();
    });
}
