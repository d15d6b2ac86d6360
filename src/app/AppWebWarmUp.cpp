#include "app/AppWebWarmUp.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "plugins/PluginManager.h"
#include "app/AppWebHostRoutes.h"

#include <QSet>

namespace {

struct AppWebWarmUpState {
    // Plug-ins with a page already warmed for: a settings change reposts the list, and only a
    // newly installed page is worth another start.
    QSet<QString> pagePlugins;
    bool pending = false;
};

AppWebWarmUpState& appWebWarmUpState()
{
    static AppWebWarmUpState state;
    return state;
}

void appWebWarmUpConsider(const PluginList& plugins)
{
    AppWebWarmUpState& state = appWebWarmUpState();
    bool newPage = false;
    for (const PluginPtr& plugin : plugins) {
        if (!plugin->manifest.ui || state.pagePlugins.contains(plugin->id())) continue;
        state.pagePlugins.insert(plugin->id());
        newPage = true;
    }
    if (!newPage || state.pending) return;
    state.pending = true;
    Scheduler::shared().after(fromSeconds(AppWebWarmUp::delay), [] {
        appWebWarmUpState().pending = false;
        if (const auto& warm = AppWebWarmUp::warmUp()) warm();
    });
}

}  // namespace

namespace AppWebWarmUp {

void install()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // For the process's life: every load, the first included, posts the change.
    NotificationCenter::defaultCenter().addObserver(PluginManager::pluginsDidChange, [](const Notification&) {
        appWebWarmUpConsider(PluginManager::shared().plugins());
    });
}

std::function<void()>& warmUp()
{
    // The web host starts in its own process and warms itself: the shell only starts it.
    static std::function<void()> warm = [] { AppWebHostRoutes::shared().warmUp(); };
    return warm;
}

}  // namespace AppWebWarmUp
