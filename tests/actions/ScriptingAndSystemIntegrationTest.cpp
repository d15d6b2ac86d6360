#include "ActionsTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "actions/RemoteResourceNaming.h"
#include "actions/ScriptingEngine.h"
#include "actions/SystemIntegrationAction.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"

TEST(ScriptingEngine, ParametersReachTheScriptAsDataNeverAsCode)
{
    ScriptingEngine engine;
    const QString hostile = QStringLiteral("$(echo INJECTED); `echo INJECTED` ' \" \\ ${HOME}");
    const struct {
        const char* name;
        QString script;
        ScriptingEngine::Parameters parameters;
        QString expected;
    } cases[] = {
        {"bare", QStringLiteral("printf '%s' {text}"), {{QStringLiteral("text"), hostile}}, hostile},
        {"inside single quotes",
         QStringLiteral("printf '%s' 'before {text} after'"),
         {{QStringLiteral("text"), hostile}},
         QStringLiteral("before ") + hostile + QStringLiteral(" after")},
        {"inside double quotes",
         QStringLiteral("printf '%s' \"<{text}>\""),
         {{QStringLiteral("text"), hostile}},
         QStringLiteral("<") + hostile + QStringLiteral(">")},
        {"a value holding another placeholder stays as it is",
         QStringLiteral("printf '%s|%s' {a} {b}"),
         {{QStringLiteral("a"), QStringLiteral("{b}")}, {QStringLiteral("b"), QStringLiteral("2")}},
         QStringLiteral("{b}|2")},
        {"unknown placeholder stays", QStringLiteral("echo {missing}"), {}, QStringLiteral("{missing}")},
        {"output trimmed, stderr included",
         QStringLiteral("echo out; echo err >&2; exit 3"),
         {},
         QStringLiteral("out\nerr")},
        {"no output is empty", QStringLiteral("true"), {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.runShellScript(c.script, c.parameters), std::optional<QString>(c.expected)) << c.name;
    EXPECT_EQ(engine.runAppleScript(QStringLiteral("return 1"), {}), std::nullopt);
}

namespace {
std::shared_ptr<Plugin> integrationPlugin(QHash<QString, QByteArray> entries)
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = QStringLiteral("com.example.integration");
    plugin->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("Integration"));
    plugin->manifest.requiredShortcuts =
        QList<RequiredShortcut>{{QStringLiteral("My Shortcut"), std::nullopt, QStringLiteral("d")}};
    plugin->readPackageEntry = [entries](const QString& path) -> std::optional<QByteArray> {
        if (!entries.contains(path)) return std::nullopt;
        return entries.value(path);
    };
    return plugin;
}

PluginAction integrationAction(const QString& script, const QString& shortcut)
{
    PluginAction action;
    action.title = QuivyxCore::TranslatableString(QStringLiteral("Send"));
    action.appleScriptFile = script;
    action.requiredShortcut = shortcut;
    return action;
}
}  // namespace

TEST_F(ActionsTest, SystemIntegrationNeverLeavesItsFoldersAndIsNeverOffered)
{
    QTemporaryDir root;
    const QString scripts = root.path() + QStringLiteral("/scripts");
    const QString outside = root.path() + QStringLiteral("/outside");
    QDir().mkpath(scripts);
    QDir().mkpath(outside);
    QFile::link(outside + QStringLiteral("/target"), scripts + QStringLiteral("/linked.scpt"));

    auto plugin = integrationPlugin({{QStringLiteral("ok.scpt"), "script"},
                                     {QStringLiteral("../outside/escape.scpt"), "evil"},
                                     {QStringLiteral("linked.scpt"), "evil"}});
    SystemIntegrationAction action(plugin, integrationAction(QStringLiteral("ok.scpt"), QStringLiteral("My Shortcut")),
                                   true);
    EXPECT_TRUE(action.installScriptFromPackage(QStringLiteral("ok.scpt"), scripts));
    EXPECT_FALSE(action.installScriptFromPackage(QStringLiteral("../outside/escape.scpt"), scripts));
    EXPECT_FALSE(action.installScriptFromPackage(QStringLiteral("linked.scpt"), scripts));
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/escape.scpt")));
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/target")));

    // Shortcuts are executables in the shortcuts folder; a name never leaves it.
    const QString shortcuts = sharedAppGroupContainerURL().toLocalFile() + QStringLiteral("shortcuts");
    QDir().mkpath(shortcuts);
    QFile tool(shortcuts + QStringLiteral("/My Shortcut"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(SystemIntegrationAction::checkShortcutInstalled(QStringLiteral("My Shortcut")));
    EXPECT_FALSE(SystemIntegrationAction::checkShortcutInstalled(QStringLiteral("../shortcuts/My Shortcut")));
    EXPECT_FALSE(SystemIntegrationAction::checkShortcutInstalled(QStringLiteral("Missing")));

    EXPECT_FALSE(run(action.isAvailable(ActionContext::make(textSelection(QStringLiteral("x"))))).isAvailable);
    EXPECT_EQ(action.identifier(), QStringLiteral("com.example.integration.Send"));
}

TEST_F(ActionsTest, SystemIntegrationAsksForSetupWhenTheShortcutIsMissing)
{
    auto plugin = integrationPlugin({});
    SystemIntegrationAction action(plugin, integrationAction(QStringLiteral("a.scpt"), QStringLiteral("My Shortcut")),
                                   false);
    QList<Notification> posted;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        SystemIntegrationAction::needsUserSetupNotification, [&](const Notification& n) { posted << n; });
    QDir(sharedAppGroupContainerURL().toLocalFile() + QStringLiteral("shortcuts")).removeRecursively();
    awaitTask(wrap(action.perform(ActionContext::make(textSelection(QStringLiteral("x"))))));
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].object, plugin.get());
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("requiredShortcut")).value<RequiredShortcut>().name,
              QStringLiteral("My Shortcut"));
}

TEST(SystemIntegrationRules, PatternDecidesAndARunawayPatternEndsAsNoMatch)
{
    PluginAction action;
    action.rules = PluginActionRules{QStringLiteral("\\d{3}")};
    EXPECT_EQ(SystemIntegrationAction::ruleAvailability(action, QStringLiteral("call 555 now")),
              (ActionAvailability{true, true}));
    EXPECT_EQ(SystemIntegrationAction::ruleAvailability(action, QStringLiteral("none")),
              (ActionAvailability{false, false}));
    EXPECT_EQ(SystemIntegrationAction::ruleAvailability(action, QString()), (ActionAvailability{true, false}));
    action.rules = PluginActionRules{QStringLiteral("(")};
    EXPECT_EQ(SystemIntegrationAction::ruleAvailability(action, QStringLiteral("x")),
              (ActionAvailability{false, false}));

    action.rules = PluginActionRules{QStringLiteral("^(a|aa)+$")};
    const QString runaway = QString(64, QLatin1Char('a')) + QLatin1Char('b');
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(SystemIntegrationAction::ruleAvailability(action, runaway), (ActionAvailability{false, false}));
    EXPECT_LT(timer.elapsed(), 5000) << "the match limit stops the backtracking";
}

TEST(RemoteResourceNames, ImageExtensionAndBaseName)
{
    const QSet<QString> images{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("webp")};
    EXPECT_EQ(inferImageFileExtension(QUrl(QStringLiteral("https://x.example/a.JPG")), std::nullopt, images,
                                      QStringLiteral("png")),
              QStringLiteral("jpg"));
    EXPECT_EQ(inferImageFileExtension(QUrl(QStringLiteral("https://x.example/a")), QStringLiteral("image/webp"), images,
                                      QStringLiteral("png")),
              QStringLiteral("webp"));
    EXPECT_EQ(inferImageFileExtension(QUrl(QStringLiteral("https://x.example/a")), QStringLiteral("image/jpg"), images,
                                      QStringLiteral("png")),
              QStringLiteral("png"));
    EXPECT_EQ(remoteResourceBaseName(QUrl(QStringLiteral("https://x.example/My%20Photo.final.png"))),
              QStringLiteral("My-Photo-final"));
    EXPECT_EQ(remoteResourceBaseName(QUrl(QStringLiteral("https://cdn.example.com/"))),
              QStringLiteral("cdn-example-com"));
    EXPECT_EQ(sanitizedFileNameComponent(QStringLiteral("../../"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
}

TEST(ScriptingEngine, WaitsForWhatTheScriptLeftRunningOnItsOutput)
{
    ScriptingEngine engine;
    EXPECT_EQ(engine.runShellScript(QStringLiteral("(sleep 0.3; echo late) & echo early"), {}),
              std::optional<QString>(QStringLiteral("early\nlate")));
}
