// End to end on the Xvfb desktop: the consent dialog takes the focus and answers keys and clicks
// sent by xdotool; a Return already held down when it appears never answers it. Grabs of the
// dialog in light and dark go to the folder in QUIVYX_NETAUTH_GRABS.
#include "foundation/TestSupport.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11Platform.h"
#include "plugins/PluginNetworkAuthorizationDialog.h"
#include "TestOutput.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

PluginNetworkAuthorizationDialogContext networkDialogContext()
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = QStringLiteral("com.example.weather");
    plugin->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("Weather Lookup"));
    plugin->manifest.icon = QStringLiteral("globe");
    PluginNetworkRequestFacts::Facts facts;
    facts.host = QStringLiteral("api.weather.example.com");
    facts.scheme = QStringLiteral("https");
    facts.carriesCredentials = true;
    return PluginNetworkAuthorizationDialogContent::hostContext(
        plugin, QStringLiteral("9f2c1e0b7a5d4c3b2a19f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3"), facts);
}

QString xdo(const QStringList& arguments)
{
    return runToolProcessingEvents(QStringLiteral("xdotool"), arguments);
}

void clickCentre(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    xdo({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
}

// Runs the dialog; `drive` acts once the panel is the active window. Answers the decision code.
int runDriven(const std::function<void(PluginNetworkAuthorizationDialogPanel*)>& drive)
{
    bool active = false;
    PluginNetworkAuthorizationDialog::setPanelShownObserver([&](PluginNetworkAuthorizationDialogPanel* panel) {
        QTimer::singleShot(0, panel, [&active, panel, drive] {
            active = waitUntil([panel] { return panel->isActiveWindow(); }, 10);
            drive(panel);
        });
    });
    const int code = PluginNetworkAuthorizationDialog::runConsentDialog(networkDialogContext());
    PluginNetworkAuthorizationDialog::setPanelShownObserver({});
    EXPECT_TRUE(active);
    return code;
}

PluginNetworkAuthorizationDialogView* viewOf(PluginNetworkAuthorizationDialogPanel* panel)
{
    return panel->findChild<PluginNetworkAuthorizationDialogView*>();
}

TEST(PluginNetworkAuthorizationDialogX11Test, KeysAndClicksDecide)
{
    testApplication<QApplication>("plugins_netauth_x11_test");
    X11Platform platform;
    platform.install();
    QDir().mkpath(testEnvironmentPath("QUIVYX_NETAUTH_GRABS"));
    int suppressed = 0;
    PluginNetworkAuthorizationDialog::setPluginWindowHooks(
        {[&](const QString& id) { suppressed += id == QLatin1String("com.example.weather") ? 1 : 100; },
         [&](const QString&) { --suppressed; }});

    for (const auto& [appearance, name] :
         {std::pair{Appearance::aqua(), "light"}, std::pair{Appearance::darkAqua(), "dark"}}) {
        AppearanceManager::setApplicationAppearance(appearance);
        EXPECT_EQ(runDriven([name = QString::fromLatin1(name)](PluginNetworkAuthorizationDialogPanel* panel) {
                      waitUntil([] { return false; }, 0.3);  // let it paint
                      panel->grab().save(testEnvironmentPath("QUIVYX_NETAUTH_GRABS") + QStringLiteral("/consent-") +
                                         name + ".png");
                      xdo({"key", "Return"});
                  }),
                  1001)
            << name;
    }
    AppearanceManager::setApplicationAppearance(std::nullopt);

    EXPECT_EQ(runDriven([](PluginNetworkAuthorizationDialogPanel*) { xdo({"key", "Escape"}); }), 1002);
    const struct {
        int control;
        int code;
    } clicks[] = {{0, 1002}, {1, 1002}, {2, 1000}, {3, 1001}};
    for (const auto& c : clicks)
        EXPECT_EQ(runDriven([&c](PluginNetworkAuthorizationDialogPanel* panel) {
                      clickCentre(viewOf(panel)->priorityButtons()[c.control].data());
                  }),
                  c.code)
            << c.control;
    EXPECT_EQ(suppressed, 0);
    // The hooks hold this test's counter: the next test must not write to it.
    PluginNetworkAuthorizationDialog::setPluginWindowHooks({});
}

TEST(PluginNetworkAuthorizationDialogX11Test, AReturnHeldFromBeforeNeverAnswers)
{
    testApplication<QApplication>("plugins_netauth_x11_test");
    X11Platform platform;
    platform.install();
    bool stillOpen = false;
    xdo({"keydown", "Return"});
    const int code = runDriven([&stillOpen](PluginNetworkAuthorizationDialogPanel* panel) {
        // Held past the auto-repeat delay: repeats reach the dialog, then the release.
        waitUntil([] { return false; }, 1.2);
        xdo({"keyup", "Return"});
        waitUntil([] { return false; }, 0.3);
        stillOpen = panel->isVisible();
        clickCentre(viewOf(panel)->priorityButtons()[2].data());
    });
    xdo({"keyup", "Return"});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(code, 1000);
}

}  // namespace
