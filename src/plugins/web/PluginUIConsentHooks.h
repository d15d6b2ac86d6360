#pragma once

#include <QString>

#include <functional>

class PluginUIManager;

namespace PluginUIConsentHooks {
// Keeps a plug-in's windows of the manager open on outside clicks while the plug-in's network
// consent dialog is up: answering the dialog is a click outside them. Main thread.
// Returns the same hold for other panels of a plug-in (a file panel): suppress true begins a hold,
// false ends the plug-in's latest one. Empty without a manager.
using SuppressionHandler = std::function<void(const QString& pluginIdentifier, bool suppress)>;
SuppressionHandler install(PluginUIManager* manager);
}  // namespace PluginUIConsentHooks
