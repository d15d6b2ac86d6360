#pragma once

#include "ai/model/PluginAIProviderTransport.h"

// OpenAI-compatible Chat Completions: the plug-in's options are already in this shape, so the body
// is checked and tidied rather than translated.
class PluginAIOpenAIChatCompletionsTransport : public PluginAIProviderTransport {
public:
    explicit PluginAIOpenAIChatCompletionsTransport(
        PluginAIProviderAPIMode mode = PluginAIProviderAPIMode::openAIChatCompletions)
        : m_apiMode(mode)
    {}

    PluginAIProviderAPIMode apiMode() const override { return m_apiMode; }
    Json buildRequestBody(const Json& options, const QString& model, bool stream,
                          const PluginAIProviderProfile& profile) const override;
    Json validateRequestBody(const Json& body, bool isStreamingRequest) const override;
    std::optional<Json> compatibleResponse(const Json& answer) const override { return answer; }
    std::optional<PluginAIProviderNormalizedResponse> normalizedResponse(const Json& answer) const override;

    static std::optional<QList<PluginAIProviderToolCall>> parseChatToolCalls(const Json& message);

private:
    PluginAIProviderAPIMode m_apiMode;
};
