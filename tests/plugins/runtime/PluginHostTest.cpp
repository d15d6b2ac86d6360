#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <dlfcn.h>

#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginHostCore.h"
#include "plugins/runtime/PluginRuntime.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

using namespace std::chrono_literals;

namespace {

class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override { runtimeTestApp(); }

    std::unique_ptr<PluginScriptHost> load(const QByteArray& script, QList<PluginPermission> permissions = {},
                                           QList<PluginRuntimeConfigurationItem> configuration = {})
    {
        auto host = std::make_unique<PluginScriptHost>(
            package.plugin(QStringLiteral("com.example.runtime"), script, permissions, configuration));
        host->loadEntryScript();
        return host;
    }

    PluginScriptHost::Availability availability(PluginScriptHost& host, const ActionContext& context = {})
    {
        return awaitTask(host.invokeIsAvailable(context, QStringLiteral("Title")));
    }

    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
};

TEST_F(PluginHostTest, AvailabilityFollowsWhatTheScriptAnswers)
{
    struct Case {
        const char* script;
        PluginScriptHost::Availability expected;
    };
    const Case cases[] = {
        {"var nothing = 1;", {true, false}},
        {"function isAvailable() { return 'yes'; }", {false, false}},
        {"function isAvailable() { return true; }", {true, false}},
        {"function isAvailable() { return null; }", {false, false}},
        {"function isAvailable() { return { isAvailable: true }; }", {true, false}},
        {"function isAvailable() { return { isAvailable: true, isContextMatch: true }; }", {true, true}},
        {"function isAvailable() { return { isContextMatch: true }; }", {false, true}},
        {"function isAvailable() { return { isAvailable: 1 }; }", {false, false}},
        {"function isAvailable() { throw new Error('no'); }", {false, false}},
        {"function isAvailable( {", {true, false}},  // a syntax error defines nothing
    };
    for (const Case& c : cases) {
        auto host = load(c.script);
        EXPECT_EQ(availability(*host), c.expected) << c.script;
    }
}

TEST_F(PluginHostTest, ContextObjectCarriesTheSelection)
{
    auto host = load("function performAction(c) { quivyx.writeToClipboard(JSON.stringify(c)); }",
                     {PluginPermission::clipboardWrite});
    performAndWait(*host, ActionContext{.selectedText = QStringLiteral("plain words")}, std::nullopt);
    const QJsonObject bare = QJsonDocument::fromJson(environment.clipboard.toUtf8()).object();
    EXPECT_EQ(bare.value("actionTitle").toString(), "");
    EXPECT_EQ(bare.value("selectedText").toString(), "plain words");
    EXPECT_EQ(bare.value("sourceAppBundleID").toString(), "");
    for (const char* key : {"selectedFiles", "selectedRemoteFiles", "materializedRemoteFiles"})
        EXPECT_EQ(bare.value(key).toArray(), QJsonArray()) << key;
    EXPECT_FALSE(bare.contains("interactionID"));
    EXPECT_FALSE(bare.contains("screenPosition"));
    EXPECT_FALSE(bare.value("languageCode").toString().isEmpty());

    ActionContext full;
    full.sourceAppBundleID = QStringLiteral("org.example.editor");
    full.selectedFileURLs = {QUrl::fromLocalFile(QStringLiteral("/tmp/Report Final.PDF"))};
    full.selectedRemoteFileURLs = {QUrl(QStringLiteral("https://example.com/img/cat.png"))};
    full.materializedRemoteFiles = {{QUrl(QStringLiteral("https://example.com/a.bin")),
                                     QUrl::fromLocalFile(QStringLiteral("/tmp/a.bin")), std::nullopt, 3}};
    full.interactionID = QUuid(QStringLiteral("{6f1c2d3e-0a1b-4c5d-8e9f-a0b1c2d3e4f5}"));
    full.screenPosition = QPointF(120.5, 300);
    performAndWait(*host, full, QStringLiteral("Summarize"));
    const QJsonObject rich = QJsonDocument::fromJson(environment.clipboard.toUtf8()).object();
    EXPECT_EQ(rich.value("actionTitle").toString(), "Summarize");
    EXPECT_EQ(rich.value("sourceAppBundleID").toString(), "org.example.editor");
    const QJsonObject file = rich.value("selectedFiles").toArray().at(0).toObject();
    EXPECT_EQ(file.value("path").toString(), "/tmp/Report Final.PDF");
    EXPECT_EQ(file.value("fileName").toString(), "Report Final.PDF");
    EXPECT_EQ(file.value("fileExtension").toString(), "pdf");
    const QJsonObject remote = rich.value("selectedRemoteFiles").toArray().at(0).toObject();
    EXPECT_EQ(remote.value("url").toString(), "https://example.com/img/cat.png");
    EXPECT_EQ(remote.value("fileURL").toString(), remote.value("url").toString());
    const QJsonObject download = rich.value("materializedRemoteFiles").toArray().at(0).toObject();
    EXPECT_TRUE(download.value("mimeType").isNull());
    EXPECT_EQ(download.value("size").toInt(), 3);
    EXPECT_EQ(rich.value("interactionID").toString(), "6F1C2D3E-0A1B-4C5D-8E9F-A0B1C2D3E4F5");
    EXPECT_EQ(rich.value("screenPosition").toObject(), (QJsonObject{{"x", 120.5}, {"y", 300}}));
}

TEST_F(PluginHostTest, TheEnginesMainRunLoopExistsOnceAHostIsMade)
{
    // A host thread's first full collection reaches the engine's main run loop; without one the
    // process crashed there.
    auto host = load("var warm = 1;");
    using MainRunLoop = void* (*)();
    using IsMainThread = bool (*)();
    const auto mainRunLoop = reinterpret_cast<MainRunLoop>(dlsym(RTLD_DEFAULT, "_ZN3WTF7RunLoop13mainSingletonEv"));
    const auto isMainThread = reinterpret_cast<IsMainThread>(dlsym(RTLD_DEFAULT, "_ZN3WTF12isMainThreadEv"));
    ASSERT_TRUE(mainRunLoop && isMainThread);
    EXPECT_NE(mainRunLoop(), nullptr);
    EXPECT_TRUE(isMainThread());
}

TEST_F(PluginHostTest, BrokenScriptOnlyRunsTheCompletion)
{
    auto host = load("function performAction( {");
    bool completed = false;
    runOnHost(*host, [&] { host->invokePerformAction([&] { completed = true; }, {}, std::nullopt); });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(host->isBusy());
    EXPECT_EQ(host->scriptContentsForRuntimePlanning(), QStringLiteral("function performAction( {"));
}

TEST_F(PluginHostTest, RunawayScriptIsStoppedAndTheContextStaysUsable)
{
    const double previous = PluginScriptHost::maximumRunTime();
    PluginScriptHost::setMaximumRunTime(0.3);
    auto host = load("var calls = 0; function performAction() { calls++; try { while (true) {} } catch (e) {} }"
                     "function isAvailable() { return calls === 1; }");
    performAndWait(*host);
    PluginScriptHost::setMaximumRunTime(previous);
    EXPECT_EQ(availability(*host), (PluginScriptHost::Availability{true, false}));
}

TEST_F(PluginHostTest, PromiseJobsLeftByACallStayWithinTheRunLimit)
{
    // Each job is a short entry of its own into the engine: the limit covers the whole call.
    const char* loops[] = {
        "function again() { Promise.resolve().then(again); } again();",
        "(async function () { for (;;) await 0; })();",
    };
    const double previous = PluginScriptHost::maximumRunTime();
    PluginScriptHost::setMaximumRunTime(0.3);
    for (const char* loop : loops) {
        auto host = load(QByteArray("var calls = 0; function performAction() { calls++; ") + loop +
                         " } function isAvailable() { return calls === 1; }");
        performAndWait(*host);
        // The stop does not fail the next call.
        EXPECT_EQ(availability(*host), (PluginScriptHost::Availability{true, false})) << loop;
    }
    PluginScriptHost::setMaximumRunTime(previous);
}

TEST_F(PluginHostTest, ShutdownStopsPromiseLoops)
{
    for (const char* loop : {"function again() { Promise.resolve().then(again); } again();",
                             "(async function () { for (;;) await 0; })();"}) {
        auto host = load(QByteArray("function performAction() { quivyx.getClipboard(); ") + loop + " }",
                         {PluginPermission::clipboardRead});
        std::promise<void> entered;
        environment.onClipboardRead = [&entered] { entered.set_value(); };
        host->executeAsync([h = host.get()] { h->invokePerformAction({}, {}, std::nullopt); });
        entered.get_future().wait();
        host->shutdown();
        // The thread is free again: the jobs were stopped.
        runOnHost(*host, [] {});
        EXPECT_TRUE(host->isShutdown()) << loop;
        environment.onClipboardRead = nullptr;
    }
}

TEST_F(PluginHostTest, AGrowingHeapIsStoppedAtItsBoundAndTheHostGoesOn)
{
    // Half a MiB an element; the script gives up by itself at 1 GiB.
    auto host = load(R"JS(
        var keep = [];
        function performAction(c) {
          if (c.selectedText === 'count') { quivyx.writeToClipboard(String(keep.length)); return; }
          while (keep.length < 2048) keep.push(new Array(65536).fill(1.5));
        })JS",
                     {PluginPermission::clipboardWrite});
    const qint64 previousHeap = PluginScriptHost::maximumHeapSize();
    const double previousTime = PluginScriptHost::maximumRunTime();
    EXPECT_EQ(previousHeap, qint64(512) << 20);
    PluginScriptHost::setMaximumHeapSize(qint64(64) << 20);
    PluginScriptHost::setMaximumRunTime(120);
    performAndWait(*host);
    PluginScriptHost::setMaximumHeapSize(previousHeap);
    PluginScriptHost::setMaximumRunTime(previousTime);
    performAndWait(*host, ActionContext{.selectedText = QStringLiteral("count")});
    // Stopped past 64 MiB, within the growth of a few checks, far from 1 GiB.
    const int kept = environment.clipboard.toInt();
    EXPECT_GE(kept, 64) << kept;
    EXPECT_LT(kept, 512) << kept;
}

TEST_F(PluginHostTest, ShutdownStopsAHungScriptWithoutWaiting)
{
    auto host =
        load("function performAction() { quivyx.getClipboard(); while (true) {} }", {PluginPermission::clipboardRead});
    std::promise<void> entered;
    environment.onClipboardRead = [&entered] { entered.set_value(); };
    host->executeAsync([h = host.get()] { h->invokePerformAction({}, {}, std::nullopt); });
    entered.get_future().wait();
    host->shutdown();
    EXPECT_TRUE(host->isShutdown());
    // The thread is free again: the script was stopped.
    runOnHost(*host, [] {});
    EXPECT_EQ(availability(*host), (PluginScriptHost::Availability{false, false}));
    environment.onClipboardRead = nullptr;
}

TEST_F(PluginHostTest, ShutdownOnTheHostsOwnThread)
{
    auto host = load("function performAction() {}");
    runOnHost(*host, [&host] {
        host->shutdown();
        host->shutdown();
    });
    EXPECT_TRUE(host->isShutdown());
    bool completed = false;
    runOnHost(*host, [&] { host->invokePerformAction([&] { completed = true; }, {}, std::nullopt); });
    EXPECT_TRUE(completed);
}

TEST_F(PluginHostTest, HungAvailabilityAnswersNoAfterOneSecond)
{
    VirtualScheduler clock;
    Scheduler::install(&clock);
    auto host = load("function isAvailable() { quivyx.getConfig('k'); while (true) {} }");
    std::promise<void> entered;
    environment.onConfigurationRead = [&entered] { entered.set_value(); };
    auto task = host->invokeIsAvailable({}, std::nullopt);
    entered.get_future().wait();
    clock.advance(900ms);
    clock.advance(100ms);
    EXPECT_EQ(awaitTask(std::move(task)), (PluginScriptHost::Availability{false, false}));
    // The stopped call still ends on the host's thread; let it finish before the clock goes.
    host->shutdown();
    runOnHost(*host, [] {});
    host.reset();
    environment.onConfigurationRead = nullptr;
    Scheduler::install(nullptr);
}

TEST_F(PluginHostTest, CallbacksComeLaterAndAThrowingOneDisturbsNothing)
{
    auto host = load(R"JS(
        var order = [];
        function performAction() {
          quivyx.aiImageGenerate({}, null, function (e) { order.push(e.error); throw new Error('boom'); });
          quivyx.aiChat({}, null, 42);
          quivyx.aiVideoGenerate({}, null, function () {
            order.push('second');
            quivyx.writeToClipboard(order.join('|'));
          });
          order.push('returned');
        })JS",
                     {PluginPermission::clipboardWrite, PluginPermission::network});
    performAndWait(*host);
    // The answers come from the AI calls' own thread, in the order of the calls.
    spinUntil([&] { return !environment.clipboardText().isEmpty(); });
    EXPECT_EQ(environment.clipboardText(), "returned|'aiImageGenerate' is not available on this system.|second");
}

TEST_F(PluginHostTest, EveryExportedCallIsAFunction)
{
    const QStringList names = PluginAPIExports::exportedCallNames();
    EXPECT_EQ(names.size(), 80);
    const QByteArray list = QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
    auto host = load("var names = " + list +
                         "; function performAction() { quivyx.writeToClipboard('missing:' + names.filter("
                         "function (n) { return typeof Quivyx[n] !== 'function'; }).join(',')); }",
                     {PluginPermission::clipboardWrite});
    performAndWait(*host);
    EXPECT_EQ(environment.clipboard, "missing:");
}

TEST_F(PluginHostTest, WithoutPermissionsOnlyTheFreeCallsWork)
{
    const QString marker = package.dir.filePath(QStringLiteral("denied-marker"));
    auto host = load(R"JS(
        function performAction(c) {
          var seen = {
            clipboard: quivyx.getClipboard(),
            image: quivyx.copyImage('iVBORw0KGgo='),
            shell: typeof quivyx.runShellScript('touch "' + c.selectedText + '"'),
            apple: typeof quivyx.runAppleScript('return 1'),
            sandboxed: quivyx.isSandboxed(),
            screen: quivyx.screenSize(),
            config: quivyx.getConfig('missing')
          };
          quivyx.writeToClipboard('x');
          quivyx.pasteText('y');
          quivyx.showNotification('z');
          quivyx.setConfig('seen', JSON.stringify(seen));
        })JS",
                     {}, {{QStringLiteral("seen"), false, {}}});
    environment.clipboard = QStringLiteral("before");
    performAndWait(*host, ActionContext{.selectedText = marker});
    EXPECT_TRUE(environment.takeEvents().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(environment.clipboard, "before");
    EXPECT_EQ(environment.values.value("com.example.runtime/seen"),
              R"({"clipboard":"","image":false,"shell":"undefined","apple":"undefined","sandboxed":false,)"
              R"("screen":{"height":900,"width":1440},"config":""})");
}

}  // namespace

namespace {

TEST(PluginRuntimeInstall, HostsServeThePluginManager)
{
    runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
    const PluginRuntimePlugin fixture = package.plugin(
        QStringLiteral("com.example.managed"),
        "function performAction(c) { quivyx.writeToClipboard(c.actionTitle); }"
        "function isAvailable(c) { return { isAvailable: c.selectedText === 'yes', isContextMatch: true }; }");
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = fixture.identifier;
    plugin->manifest.permissions = QList<PluginPermission>{PluginPermission::clipboardWrite};
    PluginAction action;
    action.script = QStringLiteral("main.js");
    plugin->manifest.actions = {PluginAction{}, action};
    plugin->readPackageEntry = fixture.readPackageEntry;

    PluginRuntime::install();
    std::shared_ptr<PluginHost> host = PluginHostFactory::make(plugin);
    ASSERT_TRUE(host);
    host->prepareRuntime();
    bool performed = false;
    host->performAction(ActionContext{}, QStringLiteral("Shout"), [&performed] { performed = MainQueue::isCurrent(); });
    std::optional<ActionAvailability> answer;
    host->isAvailable(ActionContext{.selectedText = QStringLiteral("yes")}, QStringLiteral("Shout"),
                      [&answer](ActionAvailability a) {
                          if (MainQueue::isCurrent()) answer = a;
                      });
    EXPECT_TRUE(spinUntil([&] { return performed && answer.has_value(); }));
    EXPECT_EQ(environment.clipboard, "Shout");
    EXPECT_EQ(answer, (ActionAvailability{true, true}));
    PluginHostFactory::setFactory({});
}

}  // namespace
