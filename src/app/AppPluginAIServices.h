#pragma once

// Puts the chat proxy, the provider registry and the response bubbles behind the plug-in
// runtime's AI hooks.
namespace AppPluginAIServices {

void install();

}  // namespace AppPluginAIServices
