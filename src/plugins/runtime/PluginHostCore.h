#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "actions/ActionContext.h"
#include "actions/ScriptingEngine.h"
#include "foundation/Queues.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimePlugin.h"
#include "plugins/runtime/PluginUISpeech.h"

class PluginUIPendingCall;

// The state of one plug-in host. The engine members are touched only on the host's thread; the
// others are atomics or guarded by `mutex`, so that questions about the host never wait for it.
class PluginHostCore : public PluginScriptCallbacks,
                       public ScriptingEngine::ProcessGroupTracker,
                       public std::enable_shared_from_this<PluginHostCore> {
public:
    explicit PluginHostCore(PluginRuntimePlugin plugin);
    ~PluginHostCore() override;

    // The core of the host whose thread this is; null elsewhere.
    static PluginHostCore* current();

    // On the host's thread.
    void createContext();
    void loadEntryScript();
    void invokePerformAction(const ActionContext& context, const std::optional<QString>& actionTitle);
    std::pair<bool, bool> invokeIsAvailable(const ActionContext& context, const std::optional<QString>& actionTitle);
    void tearDown();
    // Evaluates or calls with the run-time and heap limits armed; an exception is dropped
    // (undefined). The outermost call's limits cover the promise jobs it leaves behind too.
    JSValueRef evaluate(const QString& script);
    JSValueRef call(JSObjectRef function, size_t argumentCount, const JSValueRef arguments[]);
    // The watchdog's question, on the host's thread: whether the running script must stop.
    bool shouldTerminate();
    PluginCallbackID retainCallback(JSValueRef function);
    // Runs one evaluation or call; the outermost one runs the promise jobs it leaves within its
    // own limits.
    JSValueRef run(const std::function<JSValueRef(JSValueRef*)>& work);
    void armWatchdog();
    bool heapIsOverLimit();
    JSObjectRef contextObject(const ActionContext& context, const std::optional<QString>& actionTitle);
    void replayRecordedCommands(PluginAPI& api);
    bool needsFullRuntime() const;
    std::shared_ptr<PluginAPI> makeAPI(const std::optional<ActionContext>& context);

    // PluginScriptCallbacks: any thread.
    void deliver(PluginCallbackID callback, QVariantList arguments) override;
    void release(PluginCallbackID callback) override;
    void deliverKeeping(PluginCallbackID callback, QVariantList arguments) override;
    bool post(std::function<void()> work) override;
    // ProcessGroupTracker: the shells of this plug-in, ended at shutdown.
    void started(int processGroup) override;
    void ended(int processGroup) override;
    void stopProcessGroups();

    std::shared_ptr<const PluginRuntimePlugin> plugin;
    QString queueID;
    std::unique_ptr<SerialQueue> queue;

    // Host thread only.
    JSContextGroupRef group = nullptr;
    JSGlobalContextRef context = nullptr;
    QHash<PluginCallbackID, JSValueRef> callbacks;
    PluginCallbackID nextCallback = 1;
    int runDepth = 0;
    // When the last availability answer left, to tell a burst of calls from a lone one.
    std::chrono::steady_clock::time_point lastAvailabilityAnswer;
    bool drainingJobs = false;
    bool stoppedInJobs = false;
    double nextHeapCheckAt = 0;

    std::atomic<bool> cancelled{false};
    std::atomic<bool> tornDown{false};
    std::atomic<int> activeInvocationCount{0};
    std::atomic<double> runStartedAt{0};

    // What the interface pages have the host speak; stopped at shutdown.
    const std::shared_ptr<PluginUISpeech> speech = std::make_shared<PluginUISpeech>();

    mutable QMutex mutex;
    QMap<QString, ActionContext> uiActionContexts;
    // The pages' calls that may still be waiting, by window.
    QHash<QString, QList<std::weak_ptr<PluginUIPendingCall>>> uiPendingCalls;
    int uiMessageCallbackCount = 0;
    std::optional<QString> scriptContentsForRuntimePlanning;
    QSet<int> processGroups;
    // The planning answer for the current script text: scanning a large script on every action
    // cost more than the action itself.
    mutable std::optional<bool> plannedFullRuntime;
};

// The script-side objects: the host API object (the exported calls), the configuration object
// of the loading phase and the console. Their private data is a counted handle to the C++ object;
// finalizers only drop that handle.
namespace PluginAPIExports {
JSObjectRef makeAPIObject(JSContextRef ctx, const std::shared_ptr<PluginAPI>& api);
JSObjectRef makeConfigurationObject(JSContextRef ctx, const std::shared_ptr<PluginAPI>& api);
JSObjectRef makeConsoleObject(JSContextRef ctx);
// The names of the exported calls, in the interface's order.
QStringList exportedCallNames();
}  // namespace PluginAPIExports

// The recorded-commands shim's prelude.
extern const char* const kPluginRecordedCommandsPrelude;
