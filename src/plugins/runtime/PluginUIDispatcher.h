#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "plugins/PluginHost.h"
#include "plugins/runtime/PluginAPI.h"

class PluginUISpeech;

// Runs one API call of a plug-in's interface page with a host API object of its own. The answer
// goes to `reply` once: at once for the commands that only act or read, later (from any thread)
// for network and AI commands. Arguments are outside input: a missing or mistyped one is answered
// with the command's own text and nothing is done.
// "fetch" is the page's own: every redirect hop authorized again, answered with the status and
// body text whatever the status. `setup` describes the host API object; its callbacks are set here.
// "speakText" speaks through the host's `speech`; without one nothing is spoken.
// Returns the call while it may still be waiting: ending it answers `reply` at once.
class PluginUIPendingCall {
public:
    virtual ~PluginUIPendingCall() = default;
    // Answers the page now, unless it was answered; the operation's later answer is dropped.
    virtual void end(PluginUIAnswer answer) = 0;
};
std::weak_ptr<PluginUIPendingCall> pluginDispatchUICommand(const QString& command, const QVariantMap& payload,
                                                           PluginAPI::Setup setup, std::function<void(PluginUIAnswer)> reply,
                                                           std::shared_ptr<PluginUISpeech> speech = {});
