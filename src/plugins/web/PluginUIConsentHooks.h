#pragma once

class PluginUIManager;

namespace PluginUIConsentHooks {
// Keeps a plug-in's windows of the manager open on outside clicks while the plug-in's network
// consent dialog is up: answering the dialog is a click outside them. Main thread.
void install(PluginUIManager* manager);
}  // namespace PluginUIConsentHooks
