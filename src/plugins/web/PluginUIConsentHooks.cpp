#include "plugins/web/PluginUIConsentHooks.h"

#include "plugins/PluginNetworkAuthorizationDialog.h"
#include "plugins/web/PluginUIManager.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindowController.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace PluginUIConsentHooks {

SuppressionHandler install(PluginUIManager* manager)
{
    if (!manager) {
        PluginNetworkAuthorizationDialog::setPluginWindowHooks({});
        return {};
    }
    // Each begin's lowering action, per plug-in; dialogs of one plug-in end in reverse order.
    auto pending = std::make_shared<QHash<QString, QList<std::function<void()>>>>();
    QPointer<PluginUIManager> weak(manager);
    PluginNetworkAuthorizationDialog::PluginWindowHooks hooks;
    hooks.beginOutsideClickSuppression = [weak, pending](const QString& pluginIdentifier) {
        if (!weak) return;
        QList<std::function<void()>> ends;
        for (const QString& windowID : weak->windowIDs()) {
            PluginWindowController* controller = weak->controllerForWindow(windowID);
            if (controller && controller->pluginVC() && controller->pluginVC()->pluginID() == pluginIdentifier)
                ends.append(weak->beginOutsideClickSuppression(windowID));
        }
        (*pending)[pluginIdentifier].append([ends] {
            for (const auto& end : ends) end();
        });
    };
    hooks.endOutsideClickSuppression = [pending](const QString& pluginIdentifier) {
        auto it = pending->find(pluginIdentifier);
        if (it == pending->end() || it->isEmpty()) return;
        const std::function<void()> end = it->takeLast();
        if (it->isEmpty()) pending->erase(it);
        // The lowering actions hold the controllers weakly: a window closed meanwhile is passed over.
        end();
    };
    SuppressionHandler handler = [begin = hooks.beginOutsideClickSuppression, end = hooks.endOutsideClickSuppression](
                                     const QString& pluginIdentifier, bool suppress) {
        suppress ? begin(pluginIdentifier) : end(pluginIdentifier);
    };
    PluginNetworkAuthorizationDialog::setPluginWindowHooks(std::move(hooks));
    return handler;
}

}  // namespace PluginUIConsentHooks
