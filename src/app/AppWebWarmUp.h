#pragma once

#include <functional>

// The browser engine's start is most of the first plug-in window's wait. Once an installed
// plug-in has a page of its own, the shell starts the web host process (which starts the engine
// and a renderer) a while after a load of the plug-ins found it, off the start path; a start
// without such a plug-in starts no host.
namespace AppWebWarmUp {

// Seconds from the load that found a new plug-in page to the warm start.
inline constexpr double delay = 5;

// Follows the plug-in manager's loads; once, however often called.
void install();
// What warms the web host; tests replace it. By default it starts the host's process.
std::function<void()>& warmUp();

}  // namespace AppWebWarmUp
