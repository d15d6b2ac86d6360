#pragma once

#include "plugins/model/Plugin.h"
#include "plugins/runtime/PluginRuntimePlugin.h"

// Puts the script runtime behind the plug-in manager: hosts are made by it, the manager's idle
// check asks its registries, and the end of its asynchronous work schedules that check.
namespace PluginRuntime {

void install();

// What a host needs of an installed plug-in.
PluginRuntimePlugin runtimePlugin(const Plugin& plugin);

}  // namespace PluginRuntime
