#include "app/AppPluginServices.h"

#include "actions/ActionEngine.h"
#include "ai/PluginAIPluginLookup.h"
#include "app/AppDelegate.h"
#include "feedback/NotificationManager.h"
#include "plugins/PluginActionAdapters.h"
#include "plugins/PluginConfigurationManager.h"
#include "plugins/PluginInstaller.h"
#include "plugins/PluginManager.h"
#include "plugins/runtime/PluginRuntime.h"
#include "plugins/runtime/PluginScriptHost.h"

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

}  // namespace

void AppPluginServices::install()
{
    static ManagerPluginAILookup lookup;
    PluginAIPluginLookup::install(&lookup);
    PluginRuntime::install();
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
    PluginScriptHost::warmUpJavaScriptEngine();
    PluginManager::shared().loadPlugins();
}
