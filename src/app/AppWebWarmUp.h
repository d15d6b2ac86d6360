#pragma once

#include <functional>

// The browser engine's start is most of the first plug-in window's wait. Once an installed
// plug-in has a page of its own, the shell starts the engine and a renderer a while after a load
// of the plug-ins found it, off the start path; a start without such a plug-in never loads the
// web part.
namespace AppWebWarmUp {

// Seconds from the load that found a new plug-in page to the warm start.
inline constexpr double delay = 5;

// Follows the plug-in manager's loads; once, however often called.
void install();
// What warms the web part; tests replace it. By default it loads the part, then starts the
// engine on a later turn of the event loop.
std::function<void()>& warmUp();

}  // namespace AppWebWarmUp
