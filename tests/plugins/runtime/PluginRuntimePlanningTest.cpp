#include <gtest/gtest.h>

#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

class PluginRuntimePlanningTest : public ::testing::Test {
protected:
    void SetUp() override { runtimeTestApp(); }
    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
};

const QList<PluginPermission> kPasteAndNotify{PluginPermission::paste, PluginPermission::notifications};

TEST_F(PluginRuntimePlanningTest, ChoosesTheRecordedRuntimeOnlyWhenEverythingPasses)
{
    struct Case {
        const char* name;
        QByteArray script;
        QList<PluginPermission> permissions;
        bool withConfiguration;
        bool full;
    };
    const QByteArray plain = "function performAction() { quivyx.pasteText('a'); Quivyx.showNotification('b'); }";
    const Case cases[] = {
        {"paste and notify", plain, kPasteAndNotify, false, false},
        {"a configuration item", plain, kPasteAndNotify, true, true},
        {"another permission", plain, {PluginPermission::paste, PluginPermission::network}, false, true},
        {"no API member", "function performAction() { return 1; }", kPasteAndNotify, false, false},
        {"member after a line break", "function performAction() { quivyx\n  .fetch('u'); }", kPasteAndNotify, false,
         true},
        {"member in a comment", "// quivyx.fetch is not needed\nfunction performAction() {}", kPasteAndNotify, false,
         true},
        {"computed member", "function performAction() { quivyx['pasteText']('a'); }", kPasteAndNotify, false, true},
        {"longer global name", "function performAction() { myquivyx.fetch('u'); }", kPasteAndNotify, false, false},
    };
    for (const Case& c : cases) {
        QList<PluginRuntimeConfigurationItem> configuration;
        if (c.withConfiguration) configuration.append({QStringLiteral("k"), false, {}});
        PluginScriptHost host(
            package.plugin(QStringLiteral("com.example.plan"), c.script, c.permissions, configuration));
        host.loadEntryScript();
        runOnHost(host, [] {});
        EXPECT_EQ(host.needsFullRuntime(), c.full) << c.name;
    }
}

TEST_F(PluginRuntimePlanningTest, UnreadScriptNeedsTheFullRuntime)
{
    PluginRuntimePlugin plugin = package.plugin(QStringLiteral("com.example.plan"), "", kPasteAndNotify);
    plugin.entryScriptPath = QStringLiteral("missing.js");
    PluginScriptHost host(plugin);
    host.loadEntryScript();
    runOnHost(host, [] {});
    EXPECT_TRUE(host.needsFullRuntime());
}

TEST_F(PluginRuntimePlanningTest, RecordedCommandsRunAfterTheScriptInOrder)
{
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.recorded"), R"JS(
        function performAction() {
          quivyx.pasteText('one');
          Quivyx.showNotification('Done', 'Copied');
          quivyx.pasteText(null);
          quivyx.pasteText(42);
          quivyx.showNotification('careful', { title: 'T', nested: { a: 1 }, severity: ' WARN ' });
          quivyx.showNotification();
          throw new Error('late');
        })JS",
                                         kPasteAndNotify));
    host.loadEntryScript();
    const QStringList expected{"paste:one", "toast:Copied", "paste:", "paste:42", "toast:careful", "toast:"};
    performAndWait(host);
    EXPECT_EQ(environment.takeEvents(), expected);
    // A second run carries out only its own commands.
    performAndWait(host);
    EXPECT_EQ(environment.takeEvents(), expected);

    ASSERT_EQ(environment.toasts.size(), 6);
    EXPECT_EQ(environment.toasts[0].kind, ToastKind::success);
    EXPECT_EQ(environment.toasts[0].title, QStringLiteral("Done"));
    // A title inside the options is not taken as the notification's title.
    EXPECT_EQ(environment.toasts[1].title, std::nullopt);
    EXPECT_EQ(environment.toasts[1].kind, ToastKind::warning);
    EXPECT_EQ(environment.toasts[2].kind, ToastKind::info);
    EXPECT_EQ(environment.toasts[0].duration, 2.0);
}

}  // namespace
