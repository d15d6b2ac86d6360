#include "plugins/web/PluginWindowRoutes.h"

#include "plugins/web/PluginUIConsentHooks.h"
#include "plugins/web/PluginUIManager.h"
#include "ui/WebModule.h"
#include "ui/web/LocalPageProfile.h"

#include <QUuid>

namespace {
class PluginWindowRoutesOverManager final : public PluginWindowRoutes {
public:
    void display(const QString& pluginID, const QString& htmlPath, const QVariantMap& options,
                 const std::optional<QString>& windowID, const ActionContext& context) override
    {
        PluginUIManager& manager = PluginUIManager::shared();
        QString id = windowID.value_or(QString());
        if (id.isEmpty()) {
            const auto open = manager.windowController(pluginID);
            id = open ? open->first : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        }
        manager.displayUI(pluginID, htmlPath, options, id, context);
    }
    void evaluate(const QString& pluginID, const QString& script) override
    {
        PluginUIManager& manager = PluginUIManager::shared();
        if (const auto open = manager.windowController(pluginID)) manager.postMessage(open->first, script);
    }
    void close(const QString& pluginID) override
    {
        PluginUIManager& manager = PluginUIManager::shared();
        if (const auto open = manager.windowController(pluginID)) manager.closeWindow(open->first);
    }
    QString existingWindowID(const QString& pluginID) override
    {
        const auto open = PluginUIManager::shared().windowController(pluginID);
        return open ? open->first : QString();
    }
    void evaluateInWindow(const QString& windowID, const QString& script) override
    {
        PluginUIManager::shared().postMessage(windowID, script);
    }
    void closeWindow(const QString& windowID) override { PluginUIManager::shared().closeWindow(windowID); }
    void holdOutsideClicks(const QString& pluginID, bool suppress) override
    {
        if (hold) hold(pluginID, suppress);
    }
    void warmUp() override { LocalPageProfile::warmUp(); }
    void closeAll() override { PluginUIManager::releaseShared(); }

    PluginUIConsentHooks::SuppressionHandler hold;
};
}  // namespace

void installPluginWindowRoutes(WebModule::Registry& registry)
{
    static PluginWindowRoutesOverManager routes;
    registry.services.insert(PluginWindowRoutes::serviceName, &routes);
    routes.hold = PluginUIConsentHooks::install(&PluginUIManager::shared());
}
