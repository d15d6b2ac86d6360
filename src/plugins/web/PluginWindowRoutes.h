#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

struct ActionContext;
namespace WebModule {
struct Registry;
}

// The shell's plug-in window calls. They live in the web part (ui/WebModule.h) with the windows,
// so the shell reaches them through this interface and never links the web engine.
class PluginWindowRoutes {
public:
    // The name of the service in the web part's registry.
    static inline const QString serviceName = QStringLiteral("pluginWindowRoutes");

    virtual ~PluginWindowRoutes() = default;
    // Shows the plug-in's page under windowID; without one, in the window the plug-in has open,
    // else in a new one.
    virtual void display(const QString& pluginID, const QString& htmlPath, const QVariantMap& options,
                         const std::optional<QString>& windowID, const ActionContext& context) = 0;
    // Runs a script in the plug-in's open window, if any.
    virtual void evaluate(const QString& pluginID, const QString& script) = 0;
    virtual void close(const QString& pluginID) = 0;
    // The script runtime's calls, by window identifier.
    virtual QString existingWindowID(const QString& pluginID) = 0;
    virtual void evaluateInWindow(const QString& windowID, const QString& script) = 0;
    virtual void closeWindow(const QString& windowID) = 0;
    // While a panel of the plug-in is up (suppress true until false), outside clicks leave its
    // windows open.
    virtual void holdOutsideClicks(const QString& pluginID, bool suppress) = 0;
    // Starts the browser engine and a renderer for the first window, ahead of it.
    virtual void warmUp() = 0;
    // At quit: every window goes with its page, before the pages' profile does.
    virtual void closeAll() = 0;
};

// Puts the routes over the plug-in UI manager in the registry (the web part's entry; tests), and
// lets the network consent dialog hold the manager's windows open while it asks.
void installPluginWindowRoutes(WebModule::Registry& registry);
