#pragma once

// Puts the plug-in manager, its script runtime and its installer behind the hooks the action
// engine, the AI proxy and the opened-file route declare, and starts the first load.
namespace AppPluginServices {

void install();

}  // namespace AppPluginServices
