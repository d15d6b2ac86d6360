#include "PluginWebTestSupport.h"

#include "plugins/web/PluginWindowRoutes.h"
#include "ui/WebModule.h"

#include <QUuid>

// The shell's calls as the web part's registry hands them out: they reach the shared UI manager
// over the shared plug-in manager; without a window identifier a request reuses the plug-in's
// open window or opens one under a new identifier, and calls for other plug-ins touch nothing.
TEST_F(PluginWebTest, RoutesFromTheRegistryFindThePluginsWindow)
{
    WebModule::Registry registry;
    PluginWindowRoutes* routes = installWithSharedRoutes("com.example.routes", {{"index.html", "<body>routed</body>"}}, registry);
    ASSERT_TRUE(routes);
    PluginUIManager& shared = PluginUIManager::shared();

    routes->display("com.example.routes", "index.html", {{"title", "Routed"}}, std::nullopt, {});
    const QStringList opened = shared.windowIDs();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(QUuid::fromString(opened[0]).isNull());
    EXPECT_EQ(opened[0], opened[0].toUpper());
    routes->display("com.example.routes", "index.html", {}, QString(), {});
    EXPECT_EQ(shared.windowIDs(), opened);

    routes->evaluate("com.example.other", "document.title = 'x'");
    routes->close("com.example.other");
    EXPECT_EQ(shared.windowIDs(), opened);
    routes->close("com.example.routes");
    EXPECT_TRUE(pluginWebWaitUntil([&] { return shared.windowIDs().isEmpty(); }));
}
