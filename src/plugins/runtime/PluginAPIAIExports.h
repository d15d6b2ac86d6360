#pragma once

#include <JavaScriptCore/JavaScript.h>

class PluginAPI;

// The script side of the AI, bubble and media calls: each reads its arguments and calls the
// PluginAPI member of the same name. The export table checks the object before calling.
namespace PluginAPIAIExports {
#define PLUGIN_AI_EXPORT_DECLARE(name)                                                                                 \
    JSValueRef name(JSContextRef ctx, PluginAPI& api, size_t argc, const JSValueRef argv[]);
PLUGIN_AI_EXPORT_DECLARE(aiChat)
PLUGIN_AI_EXPORT_DECLARE(aiChatStream)
PLUGIN_AI_EXPORT_DECLARE(aiProviderProfiles)
PLUGIN_AI_EXPORT_DECLARE(aiImageModels)
PLUGIN_AI_EXPORT_DECLARE(aiImageGenerate)
PLUGIN_AI_EXPORT_DECLARE(aiVideoGenerate)
PLUGIN_AI_EXPORT_DECLARE(aiTextToSpeech)
PLUGIN_AI_EXPORT_DECLARE(aiSpeechToText)
PLUGIN_AI_EXPORT_DECLARE(showAIResponseBubble)
PLUGIN_AI_EXPORT_DECLARE(updateAIResponseBubble)
PLUGIN_AI_EXPORT_DECLARE(closeAIResponseBubble)
PLUGIN_AI_EXPORT_DECLARE(failAIResponseBubble)
PLUGIN_AI_EXPORT_DECLARE(showImage)
PLUGIN_AI_EXPORT_DECLARE(showVideo)
PLUGIN_AI_EXPORT_DECLARE(showAudio)
PLUGIN_AI_EXPORT_DECLARE(showInteractiveImage)
PLUGIN_AI_EXPORT_DECLARE(updateInteractiveImage)
PLUGIN_AI_EXPORT_DECLARE(failInteractiveImage)
PLUGIN_AI_EXPORT_DECLARE(showInteractiveVideo)
PLUGIN_AI_EXPORT_DECLARE(updateInteractiveVideo)
PLUGIN_AI_EXPORT_DECLARE(failInteractiveVideo)
PLUGIN_AI_EXPORT_DECLARE(showInteractiveAudio)
PLUGIN_AI_EXPORT_DECLARE(updateInteractiveAudio)
PLUGIN_AI_EXPORT_DECLARE(failInteractiveAudio)
#undef PLUGIN_AI_EXPORT_DECLARE
}  // namespace PluginAPIAIExports
