#pragma once

#include "ai/model/PluginAIProviderNormalizedResponse.h"
#include "ai/model/PluginAIProviderProfile.h"
#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/Json.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One chat wire format: builds and checks the body a plug-in's options give, and reads the answer
// back in Chat Completions shape and as the normalized response. Pure; throws PluginAIProxyError.
class PluginAIProviderTransport {
public:
    virtual ~PluginAIProviderTransport() = default;

    virtual PluginAIProviderAPIMode apiMode() const = 0;
    virtual Json buildRequestBody(const Json& options, const QString& model, bool stream,
                                  const PluginAIProviderProfile& profile) const = 0;
    virtual Json validateRequestBody(const Json& body, bool isStreamingRequest) const = 0;
    virtual std::optional<Json> compatibleResponse(const Json& answer) const = 0;
    virtual std::optional<PluginAIProviderNormalizedResponse> normalizedResponse(const Json& answer) const = 0;

    // The transport of an API mode.
    static std::unique_ptr<PluginAIProviderTransport> make(PluginAIProviderAPIMode apiMode);
};

// The trimmed text of a content value, or of the "text" of each part of a list, joined by line feeds.
std::optional<QString> plainTextOfContent(const Json* content);

// The tool calls of the list under key; nothing when it is no list or no element gives a call.
std::optional<QList<PluginAIProviderToolCall>> collectToolCalls(
    const Json& answer, const char* key,
    const std::function<std::optional<PluginAIProviderToolCall>(const Json&)>& parse);
