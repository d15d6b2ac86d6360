#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <memory>

#include "actions/ActionContext.h"
#include "actions/QuivyxAction.h"

struct Plugin;
class PluginManager;

// The answer to an interface page's API call: a value (invalid: the call gives nothing) or the
// description of an error.
struct PluginUIAnswer {
    QVariant result;
    std::optional<QString> errorDescription;
};

// One plug-in's script host: its own serial queue and script context. The manager and the main
// thread only ever post to it or read its state behind its own lock; they never wait for a
// running script.
class PluginHost {
public:
    virtual ~PluginHost() = default;

    // Loads the plug-in's action script on the host's queue; returns at once.
    virtual void prepareRuntime() = 0;
    // Once; later calls do nothing. Posted to the host's queue, never waited for.
    virtual void shutdown() = 0;
    // Answered from state behind the host's own lock.
    virtual bool hasOpenInterface() const = 0;
    virtual bool hasRunningInvocations() const = 0;
    // Runs the script's performAction for the action's English title; the completion runs on the
    // main thread afterwards, also when the host was shut down.
    virtual void performAction(const ActionContext& context, const QString& actionTitle,
                               std::function<void()> completion) = 0;
    // The script's isAvailable answer, delivered on the main thread.
    virtual void isAvailable(const ActionContext& context, const QString& actionTitle,
                             std::function<void(ActionAvailability)> completion) = 0;

    // The action context of an open interface window, by window identifier. Never waits for the
    // host's queue: the main thread calls these while the host may be waiting for it.
    virtual void setUIActionContext(const ActionContext& context, const QString& windowID);
    virtual void removeUIActionContext(const QString& windowID);
    // An API call of an interface page (an object whose "type" is "apiCall"; the rest is outside
    // input). The answer goes to `reply` once, from any thread. Without a command set every call
    // is answered as malformed or unknown.
    virtual void handleUIAPICall(const QVariantMap& body, const QString& windowID,
                                 std::function<void(PluginUIAnswer)> reply);
    static inline const QString invalidUICallDescription = QStringLiteral("Invalid API call format from UI.");
    // The window's page is gone while its calls still run (its process ended): each call still
    // waiting is answered now with the description, and what it held is let go.
    virtual void failUICalls(const QString& windowID, const QString& description);
    static inline const QString cancelledUICallDescription = QStringLiteral("The request was cancelled.");
    // "command" a string and "payload" an object.
    static bool isWellFormedUICall(const QVariantMap& body);
};

// The script runtime registers how hosts are made; until then no plug-in gets a host.
namespace PluginHostFactory {
using Factory = std::function<std::shared_ptr<PluginHost>(std::shared_ptr<const Plugin> plugin)>;
void setFactory(Factory factory);
std::shared_ptr<PluginHost> make(std::shared_ptr<const Plugin> plugin);
}  // namespace PluginHostFactory

// The script API's per-plug-in work that keeps a host alive. Each answers false until the runtime
// registers it.
namespace PluginAPIActivity {
struct Queries {
    std::function<bool(const QString& pluginIdentifier)> hasActiveFetchStream;
    std::function<bool(const QString& pluginIdentifier)> hasPendingAsyncOperations;
    std::function<bool(const QString& pluginIdentifier)> hasNativeInteractiveSessions;
};
void setQueries(Queries queries);
bool hasActiveFetchStream(const QString& pluginIdentifier);
bool hasPendingAsyncOperations(const QString& pluginIdentifier);
bool hasNativeInteractiveSessions(const QString& pluginIdentifier);
}  // namespace PluginAPIActivity
