#include "PluginWebTestSupport.h"

#include "../runtime/MediaRouteServer.h"
#include "plugins/runtime/PluginRuntime.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

// Clipboard and configuration recorded; the network consent given only to one server.
class PluginUIDispatchEnvironment : public PluginRuntimeEnvironment {
public:
    std::optional<QString> pluginConfigurationValue(const QString& key, const QString&, bool) override
    {
        return stored.contains(key) ? std::optional(stored.value(key)) : std::nullopt;
    }
    void setPluginConfigurationValue(const QString& value, const QString& key, const QString&, bool) override
    {
        stored.insert(key, value);
    }
    void writeClipboardText(const QString& text) override { clipboard = text; }
    bool authorizeHost(const QString&, const QUrl& url, const QString&, const std::optional<QVariantMap>&) override
    {
        asked.append(url.toString());
        return url.port() == allowedPort;
    }
    QMap<QString, QString> stored;
    QString clipboard;
    QStringList asked;
    int allowedPort = -1;
};

const char* const kDispatchPage = R"(<!DOCTYPE html><html><body><script>
window.results = {};
window.settle = function (name, promise) {
  promise.then(function (v) { results[name] = { ok: v }; }, function (e) { results[name] = { error: e.message }; });
};
</script></body></html>)";

}  // namespace

// The page's calls run through the plug-in's own host: exact failure texts for malformed calls,
// unknown names and wrong arguments; results in their shapes; fetch redirects asked hop by hop.
TEST_F(PluginWebTest, InterfaceCommandsReachTheScriptHost)
{
    PluginRuntime::install();
    PluginUIDispatchEnvironment environment;
    PluginRuntimeEnvironment::install(&environment);
    MediaRouteServer server;
    PluginWebCountingServer elsewhere;
    environment.allowedPort = server.server.serverPort();
    server.routes.insert("/gone", MediaRouteServer::answer("404 Not Found", "gone", "text/plain"));
    server.routes.insert("/away", MediaRouteServer::answer("302 Found", "", "text/plain",
                                                           "Location: " + elsewhere.url().toUtf8() + "\r\n"));
    install("com.example.dispatch", {{"ui/index.html", kDispatchPage}}, R"(["network","clipboardWrite"])");
    PluginWebViewController* page = open("com.example.dispatch", "ui/index.html");
    ASSERT_TRUE(page);

    struct Case {
        const char* name;
        QString call;  // a script that settles results[name]
        QJsonObject expected;
    };
    const QString gone = server.url("/gone");
    const QString away = server.url("/away");
    const QList<Case> cases{
        {"textPayload", "quivyx.call('pickLocalDirectory', 'x')", {{"error", "Invalid API call format from UI."}}},
        {"caseDiffers", "quivyx.call('FileExists', {path: '/'})", {{"error", "Unknown API command: FileExists"}}},
        {"pathNumber", "quivyx.call('fileExists', {path: 5})", {{"error", "Missing 'path' for fileExists"}}},
        {"setMissingValue",
         "quivyx.call('storage.set', {key: 'k'})",
         {{"error", "Missing 'key' or 'value' for storage.set"}}},
        {"heightText",
         "quivyx.call('ui.resizeWindow', {height: '300'})",
         {{"error", "Missing or invalid 'height' for ui.resizeWindow"}}},
        {"height", "quivyx.call('ui.resizeWindow', {height: 300})", {{"ok", true}}},
        {"setUndeclared", "quivyx.call('storage.set', {key: 'k', value: 'v'})", {{"ok", true}}},
        {"getUnset", "quivyx.call('storage.get', {key: 'k'})", {{"ok", QJsonObject{{"result", ""}}}}},
        {"copy", "quivyx.call('copyText', {text: 'copied'})", {{"ok", true}}},
        {"exists", "quivyx.call('fileExists', {path: '/nowhere/at/all'})", {{"ok", QJsonObject{{"exists", false}}}}},
        {"badURL", "quivyx.call('fetch', {url: 'no url at all'})", {{"error", "Invalid URL for fetch"}}},
        {"notFound",
         "quivyx.call('fetch', {url: '" + gone + "'})",
         {{"ok", QJsonObject{{"status", 404}, {"data", "gone"}}}}},
        {"redirected",
         "quivyx.call('fetch', {url: '" + away + "'})",
         {{"error", "Network access was not authorized for this host."}}},
    };
    QString script;
    for (const Case& c : cases) script += QStringLiteral("settle('%1', %2);").arg(c.name, c.call);
    pluginWebEvaluate(page, script + "0");
    ASSERT_TRUE(pluginWebWaitUntil([&] {
        return pluginWebEvaluate(page, "Object.keys(results).length").toInt() == cases.size();
    })) << pluginWebEvaluate(page, "JSON.stringify(results)").toString().toStdString();
    const QJsonObject results =
        QJsonDocument::fromJson(pluginWebEvaluate(page, "JSON.stringify(results)").toString().toUtf8()).object();
    for (const Case& c : cases) {
        EXPECT_EQ(results[c.name].toObject(), c.expected) << c.name;
    }
    // Without a payload even a command that takes no arguments is malformed, and nothing is done.
    std::optional<PluginUIAnswer> answer;
    manager->host("com.example.dispatch")
        ->handleUIAPICall({{"type", "apiCall"}, {"command", "closeWindow"}, {"promiseId", 1}}, "W1",
                          [&](PluginUIAnswer value) { answer = value; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->errorDescription, "Invalid API call format from UI.");
    EXPECT_TRUE(ui->controllerForWindow("W1"));
    EXPECT_EQ(environment.clipboard, "copied");
    EXPECT_TRUE(environment.stored.isEmpty());
    // The refused hop was asked about and never reached.
    EXPECT_TRUE(environment.asked.contains(elsewhere.url())) << environment.asked.join(' ').toStdString();
    EXPECT_EQ(elsewhere.hits, 0);
    PluginRuntimeEnvironment::install(nullptr);
}
