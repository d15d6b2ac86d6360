#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

#include "actions/ActionContext.h"
#include "plugins/PluginHost.h"
#include "plugins/runtime/PluginRuntimePlugin.h"

class PluginHostCore;

// The runtime of one installed plug-in: a JavaScript context of its own on a thread of its own
// ("com.quivyx.pluginhost." + identifier), where its entry script is evaluated once and its
// `performAction` and `isAvailable` are called. Nothing here makes the calling thread wait for
// the script: work goes to the host's thread, and the answers that must come back are awaited.
// A script that runs longer than the run-time limit, or is still running at shutdown, is stopped.
class PluginScriptHost : public PluginHost {
public:
    using Availability = std::pair<bool, bool>;  // available, contextMatch

    // Builds the host and queues the creation of its context; never waits.
    explicit PluginScriptHost(PluginRuntimePlugin plugin);
    // Shuts the host down; never waits for its thread.
    ~PluginScriptHost() override;
    PluginScriptHost(const PluginScriptHost&) = delete;
    PluginScriptHost& operator=(const PluginScriptHost&) = delete;

    const QString& executionQueueID() const;
    const PluginRuntimePlugin& plugin() const;
    // Whether the calling thread is this host's thread.
    bool isCurrent() const;

    // Queues binding the configuration object and evaluating the entry script.
    void loadEntryScript();
    // Queues the work on the host's thread and returns at once.
    void executeAsync(std::function<void()> work);
    // On the host's thread (work given to executeAsync); the completion runs there at the end.
    void invokePerformAction(std::function<void()> completion, const ActionContext& context,
                             const std::optional<QString>& actionTitle);
    // On the host's thread: inline. From another thread: the answer awaited, (false, false) when it
    // has not come after `timeoutSeconds` of the scheduler's clock.
    QCoro::Task<Availability> invokeIsAvailable(ActionContext context, std::optional<QString> actionTitle,
                                                double timeoutSeconds = 1.0);

    void setUIActionContext(const ActionContext& context, const QString& uiID) override;
    void removeUIActionContext(const QString& uiID) override;
    std::optional<ActionContext> uiActionContext(const QString& uiID) const;
    // Runs the page's command on the calling thread with a host API object of its own, under the
    // window's stored action context.
    void handleUIAPICall(const QVariantMap& body, const QString& uiID,
                         std::function<void(PluginUIAnswer)> reply) override;
    void failUICalls(const QString& uiID, const QString& description) override;

    // Answered at once from any thread.
    bool hasOpenUI() const;
    bool isBusy() const;
    bool isShutdown() const;
    QString stateSummary() const;
    std::optional<QString> scriptContentsForRuntimePlanning() const;

    // Stops a running script and the shells it started, ends its streams, drops its pending
    // callbacks and releases the context on the host's thread. Any thread; idempotent.
    void shutdown() override;

    // What the plug-in manager asks: the script work is posted, the completions run on the main
    // thread.
    void prepareRuntime() override { loadEntryScript(); }
    bool hasOpenInterface() const override { return hasOpenUI(); }
    bool hasRunningInvocations() const override { return isBusy(); }
    void performAction(const ActionContext& context, const QString& actionTitle,
                       std::function<void()> completion) override;
    void isAvailable(const ActionContext& context, const QString& actionTitle,
                     std::function<void(ActionAvailability)> completion) override;

    // Runtime planning.
    bool needsFullRuntime() const;
    static QSet<QString> referencedAPINames(const QString& scriptText);

    // The longest a script may run in one evaluation or call, the promise jobs it leaves
    // included (seconds). Default 30.
    static void setMaximumRunTime(double seconds);
    static double maximumRunTime();
    // The largest engine heap a host's script may grow while it runs (bytes; 0: no bound).
    // Default 512 MiB. A script that grows past it is stopped as a runaway one is.
    static void setMaximumHeapSize(qint64 bytes);
    static qint64 maximumHeapSize();
    // Creates and drops a throw-away context on a background thread (the engine's first start
    // is the slow one).
    static void warmUpJavaScriptEngine();

private:
    std::shared_ptr<PluginHostCore> m_core;
};
