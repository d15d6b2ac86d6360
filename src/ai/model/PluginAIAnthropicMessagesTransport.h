#pragma once

#include "ai/model/PluginAIProviderTransport.h"

// Anthropic Messages: chat-style options become a body whose system text travels apart, with only
// user and assistant turns, consecutive turns of one role merged.
class PluginAIAnthropicMessagesTransport : public PluginAIProviderTransport {
public:
    explicit PluginAIAnthropicMessagesTransport(
        PluginAIProviderAPIMode mode = PluginAIProviderAPIMode::anthropicMessages)
        : m_apiMode(mode)
    {}

    PluginAIProviderAPIMode apiMode() const override { return m_apiMode; }
    Json buildRequestBody(const Json& options, const QString& model, bool stream,
                          const PluginAIProviderProfile& profile) const override;
    Json validateRequestBody(const Json& body, bool isStreamingRequest) const override;
    std::optional<Json> compatibleResponse(const Json& answer) const override;
    std::optional<PluginAIProviderNormalizedResponse> normalizedResponse(const Json& answer) const override;

private:
    PluginAIProviderAPIMode m_apiMode;
};
