#include "PluginWebTestSupport.h"

#include "plugins/runtime/PluginRuntime.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

#include <QThread>

#include <atomic>

namespace {
// Notes when a script's host starts waiting for the main thread.
class PluginUIThreadsEnvironment : public PluginRuntimeEnvironment {
public:
    PluginUIThreadsEnvironment() { install(this); }
    ~PluginUIThreadsEnvironment() override { install(nullptr); }
    QString clipboardText() override
    {
        waiting = true;
        return PluginRuntimeEnvironment::clipboardText();
    }
    std::atomic<bool> waiting{false};
};
}  // namespace

// While a real host waits for the main thread (a script reading the clipboard), the main thread
// brings the plug-in's window back, routes a page call and closes the window without waiting for
// the host: none of it may block, or both threads would wait for ever.
TEST_F(PluginWebTest, MainThreadNeverWaitsForABusyHost)
{
    install("com.example.busy",
            {{"index.html", "<script>window.quivyx_initialize = function () {};</script>"},
             {"main.js", "function performAction() { quivyx.getClipboard(); }"}},
            R"(["clipboardRead"])");
    PluginRuntime::install();
    PluginUIThreadsEnvironment environment;
    ASSERT_TRUE(open("com.example.busy", "index.html"));
    std::shared_ptr<PluginHost> host = manager->host("com.example.busy");
    ASSERT_TRUE(host);
    bool performed = false;
    ActionContext context;
    context.selectedText = "busy";
    host->performAction(context, "Go", [&performed] { performed = true; });
    QDeadlineTimer deadline(20000);
    while (!environment.waiting && !deadline.hasExpired()) QThread::msleep(1);
    ASSERT_TRUE(environment.waiting);

    // No event is processed here: the host stays blocked until these return.
    ui->displayUI("com.example.busy", "index.html", {}, "ignored", context);
    ui->routeBridgeMessage(
        ui->controllerForWindow("W1")->pluginVC(),
        QJsonObject{{"type", "apiCall"}, {"command", "x"}, {"payload", QJsonObject{}}, {"promiseId", 1}});
    ui->closeWindow("W1");
    EXPECT_TRUE(ui->windowIDs().isEmpty());

    ASSERT_TRUE(pluginWebWaitUntil([&] { return performed; }));
    host->shutdown();
    PluginHostFactory::setFactory({});
}
