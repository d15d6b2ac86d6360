// Configuration status (schema hash, reasons, disabling on a changed settings structure) and the
// plug-in action adapters the action engine is given.
#include "PluginsTestSupport.h"

#include "access/ToastPresenter.h"
#include "plugins/PluginActionAdapters.h"
#include "plugins/PluginConfigurationManager.h"
#include "settings/PreferencesKeys.h"

#include <QCryptographicHash>

using namespace std::chrono_literals;

namespace {

PluginPtr pluginOf(const QByteArray& manifest, QHash<QString, QByteArray> entries = {})
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest = PluginManifest::fromJsonData(manifest);
    plugin->readPackageEntry = [entries](const QString& path) -> std::optional<QByteArray> {
        if (!entries.contains(path)) return std::nullopt;
        return entries.value(path);
    };
    return plugin;
}

QList<PluginConfigurationItem> items(const char* json)
{
    return PluginManifest::fromJsonData(manifestJson("x", "[]", QStringLiteral(R"("configuration":%1)").arg(json)))
        .configuration.value();
}

class RecordedToasts : public ToastPresenter {
public:
    RecordedToasts() { ToastPresenter::install(this); }
    ~RecordedToasts() override { ToastPresenter::install(nullptr); }
    void showToast(ToastKind, const std::optional<QString>&, const QString& message, double,
                   NotificationPosition) override
    {
        messages << message;
    }
    QStringList messages;
};

class ConfigurationTest : public PluginsTest {
protected:
    ConfigurationTest()
    {
        UserDefaults& defaults = PreferencesManager::shared().userDefaults;
        for (const QString& key :
             {PreferencesKey::pluginConfigurationSchemaHashes,
              PreferencesKey::pluginConfigurationSchemaInvalidatedIdentifiers, QStringLiteral("disabledPlugins")})
            defaults.remove(key);
        statusObservation = NotificationObservation(
            NotificationCenter::defaultCenter(),
            NotificationCenter::defaultCenter().addObserver(SettingsNotification::pluginConfigurationStatusDidChange,
                                                            [this](const Notification& n) {
                                                                if (n.object) statusPosts << n.userInfo;
                                                            }));
    }
    ConfigurationStatus check(const PluginPtr& plugin)
    {
        PluginConfigurationManager::shared().checkConfiguration(*plugin);
        QCoreApplication::processEvents();
        return PluginConfigurationManager::shared().status(plugin->manifest.identifier);
    }
    static QStringList identifiersOf(const QList<UnavailabilityReason>& reasons)
    {
        QStringList ids;
        for (const auto& r : reasons) ids << r.identifier;
        return ids;
    }
    QList<QVariantMap> statusPosts;
    NotificationObservation statusObservation;
};

}  // namespace

TEST(PluginConfigurationSchema, HashCoversKeysTypesDefaultsAndOptionValuesOnly)
{
    using M = PluginConfigurationManager;
    const auto hashOf = [](const char* json) { return M::configurationSchemaHash(items(json)); };
    const QString base = hashOf(
        R"([{"key":"b","label":"B","type":"option","options":[{"label":"1","value":"y"},{"label":"2","value":"x"}]},
                   {"key":"a","label":"A","type":"string","defaultValue":1}])");
    EXPECT_EQ(hashOf(R"([{"key":"a","label":"Other","type":"string","defaultValue":1,"description":"d","group":"g"},
                         {"key":"b","label":"B2","type":"option","options":[{"label":"x","value":"x"},{"label":"y","value":"y"}]}])"),
              base);
    EXPECT_NE(hashOf(R"([{"key":"a","label":"A","type":"string","defaultValue":2},
                         {"key":"b","label":"B","type":"option","options":[{"label":"1","value":"y"},{"label":"2","value":"x"}]}])"),
              base);
    EXPECT_EQ(M::configurationSchemaHash(std::nullopt), M::configurationSchemaHash(QList<PluginConfigurationItem>{}));

    // The encoded snapshot: sorted keys, "/" escaped, tagged default texts.
    const auto sha = [](const QByteArray& json) {
        return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
    };
    EXPECT_EQ(hashOf(R"([{"key":"a/b","label":"L","type":"secure","defaultValue":1.0}])"),
              sha(R"({"items":[{"defaultValue":"int:1","key":"a\/b","type":"secure"}]})"));
    EXPECT_EQ(
        hashOf(
            R"([{"key":"k","label":"L","type":"boolean","defaultValue":0.5},{"key":"j","label":"L","type":"string","defaultValue":"s"}])"),
        sha(R"({"items":[{"defaultValue":"string:s","key":"j","type":"string"},{"defaultValue":"double:0.5","key":"k","type":"boolean"}]})"));
    EXPECT_EQ(M::configurationSchemaHash(std::nullopt), sha(R"({"items":[]})"));

    const struct {
        const char* a;
        const char* b;
        bool less;
    } order[] = {{"item2", "item10", true}, {"item10", "item2", false}, {"Apple", "banana", true},
                 {"apple", "Banana", true}, {"a01", "a1", false},       {"a", "a1", true}};
    for (const auto& o : order) EXPECT_EQ(M::standardOrderLess(o.a, o.b), o.less) << o.a << " " << o.b;
}

TEST_F(ConfigurationTest, ChangedSettingsStructureClearsAndDisablesOnce)
{
    const auto version = [](const char* defaultValue) {
        return pluginOf(manifestJson(
            "cfg", R"([{"title":"Go","script":"main.js"}])",
            QStringLiteral(R"("configuration":[{"key":"n","label":"N","type":"string","defaultValue":%1}])")
                .arg(defaultValue)));
    };
    EXPECT_EQ(check(version("1")), ConfigurationStatus::isConfigured());
    EXPECT_FALSE(PreferencesManager::shared().disabledPlugins().contains("cfg"));
    ASSERT_EQ(statusPosts.size(), 1);
    EXPECT_EQ(statusPosts[0].value("pluginIdentifier"), "cfg");
    EXPECT_EQ(statusPosts[0].value("isConfigured"), true);

    const ConfigurationStatus changed = check(version("2"));
    EXPECT_FALSE(changed.configured);
    EXPECT_EQ(identifiersOf(changed.reasons), QStringList{"configurationSchemaChanged-Name of cfg"});
    EXPECT_EQ(changed.reasons[0].message,
              "Name of cfg changed its settings structure. The old settings were cleared; please configure it again.");
    EXPECT_TRUE(PreferencesManager::shared().disabledPlugins().contains("cfg"));
    EXPECT_EQ(statusPosts.last().value("isConfigured"), false);

    // Still reported, not cleared or disabled again.
    PreferencesManager::shared().saveDisabledPlugins({}, false);
    EXPECT_FALSE(check(version("2")).configured);
    EXPECT_FALSE(PreferencesManager::shared().disabledPlugins().contains("cfg"));

    // Settings removed from the manifest: nothing left to configure.
    EXPECT_EQ(check(pluginOf(manifestJson("cfg"))), ConfigurationStatus::isConfigured());
    EXPECT_TRUE(PluginConfigurationManager::shared().reasons("cfg").isEmpty());

    EXPECT_EQ(PluginConfigurationManager::shared().status("never"), ConfigurationStatus::notConfigured({}));
}

TEST_F(ConfigurationTest, ScriptPluginsAndTheSandbox)
{
    const PluginPtr shortcut = pluginOf(manifestJson(
        "as", R"([{"title":"A","appleScriptFile":"run.applescript"},{"title":"B","requiredShortcut":"S"}])",
        R"("requiredShortcuts":[{"name":"S1","description":"d"},{"name":"S2","icloudLink":"https://l","description":"e"}])"));
    const ConfigurationStatus status = check(shortcut);
    EXPECT_FALSE(status.configured);
    EXPECT_EQ(identifiersOf(status.reasons),
              (QStringList{"missingAppleScript-run.applescript", "missingShortcut-S1", "missingShortcut-S2"}));
    EXPECT_EQ(status.reasons[2].icloudLink, QStringLiteral("https://l"));
    EXPECT_FALSE(status.reasons[1].isBlocking);

    const PluginPtr shell = pluginOf(manifestJson("sh", R"([{"title":"A","shellScriptFile":"a.sh"}])"));
    EXPECT_EQ(check(shell), ConfigurationStatus::isConfigured());
    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    const ConfigurationStatus sandboxed = check(shell);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    ASSERT_EQ(sandboxed.reasons.size(), 1);
    EXPECT_EQ(sandboxed.reasons[0].message,
              "shellScript plugins are not supported in the App Store version due to sandboxing restrictions.");
    EXPECT_FALSE(sandboxed.configured);
}

TEST_F(PluginsTest, ActionsTakeTheirTextsFromTheManifest)
{
    const PluginPtr one =
        pluginOf(manifestJson("one", R"([{"title":"Go","icon":"bolt","script":"m.js"}])", R"("icon":"star")"));
    const PluginPtr two = pluginOf(manifestJson(
        "two",
        R"([{"title":{"fr":"Allez"},"icon":"bolt","description":"Mine","script":"m.js"},{"title":{},"script":"m.js"}])",
        R"("icon":"star")"));
    const JavaScriptPluginAction single(one, one->manifest.actions[0], *manager);
    EXPECT_EQ(single.identifier(), "one.Go");
    EXPECT_EQ(single.title(), "Name of one");
    EXPECT_EQ(single.iconName(), QStringLiteral("star"));
    EXPECT_EQ(single.actionDescription(), "D");
    const JavaScriptPluginAction first(two, two->manifest.actions[0], *manager);
    EXPECT_EQ(first.identifier(), "two.Allez");
    EXPECT_EQ(first.title(), "Allez");
    EXPECT_EQ(first.iconName(), QStringLiteral("bolt"));
    EXPECT_EQ(first.actionDescription(), "Mine");
    const NativeScriptAction second(two, two->manifest.actions[1]);
    EXPECT_EQ(second.identifier(), "two.");
    EXPECT_EQ(second.iconName(), QStringLiteral("star"));
}

TEST_F(PluginsTest, JavaScriptActionsAskTheScriptOnlyWhenItsHostRuns)
{
    write("js.quivyxx", packageBytes({{"manifest.json", manifestJson("js", R"([{"title":"Plain","script":"plain.js"},
                                                                             {"title":"Odd","script":"odd.js"}])")},
                                      {"plain.js", "function performAction() {}"},
                                      {"odd.js", "function isAvailable(c) { return c.selectedText === 'x'; }"}}));
    const PluginPtr plugin = load()[0];
    JavaScriptPluginAction plain(plugin, plugin->manifest.actions[0], *manager);
    JavaScriptPluginAction odd(plugin, plugin->manifest.actions[1], *manager);
    ActionContext context;
    context.selectedText = "hello";
    EXPECT_EQ(awaitTask(plain.isAvailable(context)), (ActionAvailability{true, false}));
    EXPECT_EQ(awaitTask(odd.isAvailable(context)), (ActionAvailability{true, false}));
    EXPECT_TRUE(hosts.isEmpty());

    awaitVoid(odd.perform(context));
    ASSERT_EQ(hosts.size(), 1);
    auto fake = hosts[0].second;
    EXPECT_EQ(fake->performed, QStringList{"Odd"});
    EXPECT_EQ(fake->lastContext.selectedText, "hello");
    fake->answer = {false, true};
    EXPECT_EQ(awaitTask(odd.isAvailable(context)), (ActionAvailability{false, true}));
    EXPECT_EQ(fake->asked, QStringList{"Odd"});
    EXPECT_EQ(awaitTask(plain.isAvailable(context)), (ActionAvailability{true, false}));
    EXPECT_EQ(fake->asked, QStringList{"Odd"});

    // Released half a minute after the last use.
    clock.scheduler.advance(29s);
    EXPECT_NE(manager->existingHost("js"), nullptr);
    clock.scheduler.advance(2s);
    EXPECT_EQ(manager->existingHost("js"), nullptr);
    EXPECT_EQ(fake->shutdowns, 1);
}

TEST_F(PluginsTest, NativeActionsNeedTheirPermissionAndMatchTheirRule)
{
    QTemporaryDir scratch;
    const QString out = scratch.filePath("out.txt");
    const QByteArray script = "printf '%s' {input} > '" + out.toUtf8() + "'";
    const auto make = [&](const char* actions, const char* permissions) {
        return pluginOf(manifestJson("n", actions, QStringLiteral(R"("permissions":%1)").arg(permissions)),
                        {{"run.sh", script}, {"dir/run.sh", script}});
    };
    const PluginPtr allowed = make(R"([{"title":"Run","shellScriptFile":"run.sh","rules":{"regex":"^https?://"}},
                 {"title":"Nested","shellScriptFile":"dir/run.sh"},
                 {"title":"Apple","appleScriptFile":"a.applescript","shellScriptFile":"run.sh"},
                 {"title":"Bad","shellScriptFile":"run.sh","rules":{"regex":"("}}])",
                                   R"(["runShellScript"])");
    const PluginPtr refused = make(R"([{"title":"Run","shellScriptFile":"run.sh"}])", "[]");
    const auto availability = [](const PluginPtr& plugin, int action, const char* text) {
        NativeScriptAction a(plugin, plugin->manifest.actions[action]);
        ActionContext context;
        context.selectedText = QString::fromUtf8(text);
        return awaitTask(a.isAvailable(context));
    };
    const struct {
        PluginPtr plugin;
        int action;
        const char* text;
        ActionAvailability expected;
    } cases[] = {
        {allowed, 0, "word", {false, false}}, {allowed, 0, "https://example.com", {true, true}},
        {allowed, 0, "", {true, false}},      {allowed, 1, "x", {false, false}},
        {allowed, 2, "x", {false, false}},    {allowed, 3, "x", {false, false}},
        {refused, 0, "x", {false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(availability(c.plugin, c.action, c.text), c.expected) << c.action << " " << c.text;

    ActionContext context;
    context.selectedText = "it's $(rm -rf nothing) safe";
    NativeScriptAction run(allowed, allowed->manifest.actions[0]);
    awaitVoid(run.perform(context));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "it's $(rm -rf nothing) safe");

    written.remove();
    NativeScriptAction refusedRun(refused, refused->manifest.actions[0]);
    awaitVoid(refusedRun.perform(context));
    EXPECT_FALSE(QFileInfo::exists(out));

    RecordedToasts toasts;
    NativeScriptAction apple(allowed, allowed->manifest.actions[2]);
    awaitVoid(apple.perform(context));
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts.messages,
              QStringList{"The script for 'Apple' is not installed. Please install it from the plugin's setup page."});
    EXPECT_FALSE(QFileInfo::exists(out));
}
