#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

class PluginScriptsTest : public ::testing::Test {
protected:
    void SetUp() override { runtimeTestApp(); }
    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
};

TEST_F(PluginScriptsTest, ConfigurationDuringLoadingAndAfter)
{
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.config"), R"JS(
        var never = quivyx.getConfig('never');
        quivyx.setConfig('apiKey', 's3cret');
        quivyx.setConfig('undeclared', 'dropped');
        quivyx.setConfig('responseSystemPrompt',
          ' Be brief. <!-- QuivyxAIHistoryContext:BEGIN -->old<!-- QuivyxAIHistoryContext:END --> Answer. ');
        quivyx.setConfig('probe', typeof never + ':' + never + ':' + Object.keys(quivyx).length);
        function performAction() { Quivyx.setConfig('probe', Quivyx.getConfig('apiKey')); }
    )JS",
                                         {},
                                         {{QStringLiteral("apiKey"), true, {}},
                                          {QStringLiteral("responseSystemPrompt"), false, {}},
                                          {QStringLiteral("probe"), false, {}}}));
    host.loadEntryScript();
    runOnHost(host, [] {});
    EXPECT_EQ(environment.secrets, (QMap<QString, QString>{{"com.example.config/apiKey", "s3cret"}}));
    EXPECT_EQ(environment.values,
              (QMap<QString, QString>{{"com.example.config/probe", "string::0"},
                                      {"com.example.config/responseSystemPrompt", "Be brief.  Answer."}}));
    performAndWait(host);
    EXPECT_EQ(environment.values.value("com.example.config/probe"), "s3cret");
}

// A secret is read only when the installed plug-in still declares the key secure; plain and
// undeclared keys are read without asking.
TEST_F(PluginScriptsTest, SecureConfigurationReadsAskTheInstalledPlugin)
{
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.secure"), R"JS(
        function performAction() {
          var keys = ['apiKey', 'token', 'name', 'free'];
          quivyx.setConfig('probe', JSON.stringify(keys.map(function (k) { return quivyx.getConfig(k); })));
        }
    )JS",
                                         {},
                                         {{QStringLiteral("apiKey"), true, {}},
                                          {QStringLiteral("token"), true, {}},
                                          {QStringLiteral("name"), false, {}},
                                          {QStringLiteral("probe"), false, {}}}));
    environment.secrets = {{"com.example.secure/apiKey", "s1"}, {"com.example.secure/token", "s2"}};
    environment.values = {{"com.example.secure/name", "n"}, {"com.example.secure/free", "f"}};
    environment.insecureInstalledKeys = {"token"};
    host.loadEntryScript();
    performAndWait(host);
    EXPECT_EQ(environment.values.value("com.example.secure/probe"), R"(["s1","","n","f"])");
    EXPECT_EQ(environment.secureKeyAsks, (QStringList{"com.example.secure/apiKey", "com.example.secure/token"}));
}

TEST_F(PluginScriptsTest, ShellScriptsFillPlaceholdersAndReturnTrimmedOutput)
{
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.shell"), R"JS(
        function performAction() {
          quivyx.setConfig('out', JSON.stringify([
            quivyx.runShellScript('printf "%s" {name}; echo " {missing}"', { name: 'a b; echo injected' }),
            quivyx.runShellScript('echo oops >&2'),
            quivyx.runShellScript('printf "line\\n\\n"'),
            quivyx.runShellScript('echo {n}', { n: 5 }),
            typeof quivyx.runAppleScript('return 1')
          ]));
        })JS",
                                         {PluginPermission::runShellScript, PluginPermission::runAppleScript},
                                         {{QStringLiteral("out"), false, {}}}));
    host.loadEntryScript();
    performAndWait(host);
    const QJsonArray out = QJsonDocument::fromJson(environment.values.value("com.example.shell/out").toUtf8()).array();
    // A context member that is not text drops the whole context.
    EXPECT_EQ(out, (QJsonArray{"a b; echo injected {missing}", "oops", "line", "{n}", "undefined"}));
}

TEST_F(PluginScriptsTest, ShutdownEndsARunningShell)
{
    const QString marker = package.dir.filePath(QStringLiteral("started"));
    const QString after = package.dir.filePath(QStringLiteral("finished"));
    PluginScriptHost host(
        package.plugin(QStringLiteral("com.example.sleeper"),
                       "function performAction(c) { quivyx.runShellScript("
                       "'touch {m}; sleep 60; touch {a}', { m: c.selectedText, a: c.actionTitle }); }",
                       {PluginPermission::runShellScript}));
    host.loadEntryScript();
    host.executeAsync([&] { host.invokePerformAction({}, ActionContext{.selectedText = marker}, after); });
    QDeadlineTimer patience(30000);
    while (!QFileInfo::exists(marker) && !patience.hasExpired()) QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(marker));
    host.shutdown();
    runOnHost(host, [] {});
    EXPECT_FALSE(QFileInfo::exists(after));
}

}  // namespace
