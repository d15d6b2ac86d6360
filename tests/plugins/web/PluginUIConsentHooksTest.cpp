#include "PluginWebTestSupport.h"

#include "plugins/PluginNetworkAuthorizationDialog.h"
#include "plugins/web/PluginUIConsentHooks.h"
#include "plugins/web/PluginUIContainerView.h"
#include "ui/KitButton.h"
#include "ui/KitWindows.h"

// While a plug-in's consent dialog is up, an outside click leaves its unpinned windows open; other
// plug-ins' windows still close, and after the answer an outside click closes again.
TEST_F(PluginWebTest, ConsentDialogHoldsThePluginWindowsOpen)
{
    const QuivyxSourceFileMap page = {{"index.html", "<body>page</body>"}};
    install("com.example.asking", page);
    install("com.example.other", page);
    ASSERT_TRUE(open("com.example.asking", "index.html", {}, "A"));
    ASSERT_TRUE(open("com.example.other", "index.html", {{"position", QVariantMap{{"x", 0}, {"y", 0}}}}, "O"));
    for (const QString id : {"A", "O"}) {
        PluginWindowController* controller = ui->controllerForWindow(id);
        if (controller->isPinned()) controller->containerView()->pinButton()->click();
        ASSERT_TRUE(controller->hasOutsideClickMonitor());
    }
    const QRectF frame = KitWindows::frameInCocoa(ui->controllerForWindow("A")->window());
    const QRectF other = KitWindows::frameInCocoa(ui->controllerForWindow("O")->window());
    QPointF outside(frame.right() + 50, frame.top() + 10);
    if (other.contains(outside) || frame.contains(outside)) outside = QPointF(frame.left() - 50, frame.bottom() - 10);
    ASSERT_FALSE(frame.contains(outside));

    PluginUIConsentHooks::install(ui.get());
    QStringList openWhileAsking;
    PluginNetworkAuthorizationDialog::setPanelShownObserver([&](PluginNetworkAuthorizationDialogPanel* panel) {
        platform.inputMonitor().mouseDown(outside);
        pluginWebWaitUntil([&] { return !ui->windowIDs().contains("O"); }, 5000);
        openWhileAsking = ui->windowIDs();
        panel->onDecision(PluginNetworkAuthorizationDecision::allowOnce);
    });
    PluginNetworkAuthorizationDialogContext context;
    context.plugin = manager->plugin("com.example.asking");
    ASSERT_TRUE(context.plugin);
    EXPECT_EQ(PluginNetworkAuthorizationDialog::runConsentDialog(context),
              PluginNetworkAuthorizationDecision::allowOnce);
    PluginNetworkAuthorizationDialog::setPanelShownObserver({});
    EXPECT_EQ(openWhileAsking, QStringList{"A"});
    EXPECT_EQ(ui->controllerForWindow("A")->outsideClickAutoCloseSuppressionCount, 0);

    platform.inputMonitor().mouseDown(outside);
    EXPECT_TRUE(pluginWebWaitUntil([&] { return ui->windowIDs().isEmpty(); }));

    // Hooks over a manager that went away do nothing.
    ui.reset();
    context.plugin = manager->plugin("com.example.other");
    PluginNetworkAuthorizationDialog::setPanelShownObserver([](PluginNetworkAuthorizationDialogPanel* panel) {
        panel->onDecision(PluginNetworkAuthorizationDecision::deny);
    });
    EXPECT_EQ(PluginNetworkAuthorizationDialog::runConsentDialog(context), PluginNetworkAuthorizationDecision::deny);
    PluginNetworkAuthorizationDialog::setPanelShownObserver({});
    PluginUIConsentHooks::install(nullptr);
}

// The hold handed to file panels: the same per-plug-in hold, begun and ended by the panel.
TEST_F(PluginWebTest, FilePanelHoldKeepsOnlyThatPluginsWindowsOpen)
{
    const QuivyxSourceFileMap page = {{"index.html", "<body>page</body>"}};
    install("com.example.panel", page);
    install("com.example.other", page);
    ASSERT_TRUE(open("com.example.panel", "index.html", {}, "P"));
    ASSERT_TRUE(open("com.example.other", "index.html", {{"position", QVariantMap{{"x", 0}, {"y", 0}}}}, "O"));
    for (const QString id : {"P", "O"}) {
        PluginWindowController* controller = ui->controllerForWindow(id);
        if (controller->isPinned()) controller->containerView()->pinButton()->click();
        ASSERT_TRUE(controller->hasOutsideClickMonitor());
    }
    const QRectF frame = KitWindows::frameInCocoa(ui->controllerForWindow("P")->window());
    const QRectF other = KitWindows::frameInCocoa(ui->controllerForWindow("O")->window());
    QPointF outside(frame.right() + 50, frame.top() + 10);
    if (other.contains(outside) || frame.contains(outside)) outside = QPointF(frame.left() - 50, frame.bottom() - 10);
    ASSERT_FALSE(frame.contains(outside));

    const PluginUIConsentHooks::SuppressionHandler hold = PluginUIConsentHooks::install(ui.get());
    ASSERT_TRUE(hold);
    hold("com.example.panel", true);
    EXPECT_EQ(ui->controllerForWindow("P")->outsideClickAutoCloseSuppressionCount, 1);
    platform.inputMonitor().mouseDown(outside);
    EXPECT_TRUE(pluginWebWaitUntil([&] { return !ui->windowIDs().contains("O"); }));
    EXPECT_EQ(ui->windowIDs(), QStringList{"P"});
    hold("com.example.panel", false);
    EXPECT_EQ(ui->controllerForWindow("P")->outsideClickAutoCloseSuppressionCount, 0);
    hold("com.example.panel", false);  // an end without a hold does nothing
    platform.inputMonitor().mouseDown(outside);
    EXPECT_TRUE(pluginWebWaitUntil([&] { return ui->windowIDs().isEmpty(); }));
    EXPECT_FALSE(PluginUIConsentHooks::install(nullptr));
}
