// The web part's entry: our pages, then the plug-in windows. The rest of ours that the windows
// use (the plug-in manager, the platform, the shared widgets) comes from the executable, which
// exports it, so the part shares its single instances.
#include "plugins/web/PluginWebHostClient.h"
#include "plugins/web/PluginWindowRoutes.h"
#include "ui/WebModule.h"

extern "C" __attribute__((visibility("default"))) void quivyxWebModuleRegister(WebModule::Registry* registry,
                                                                               int appearanceEventType)
{
    WebModule::registerPages(registry, appearanceEventType);
    installPluginWindowRoutes(*registry);
    static PluginWebHostClient::Service client{&PluginWebHostClient::run};
    registry->services.insert(PluginWebHostClient::serviceName, &client);
}
