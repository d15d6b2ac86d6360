#pragma once

#include "ai/model/PluginAIProviderTransport.h"

#include <QStringList>

// The Responses API, for a provider's Responses endpoint and for the Codex backend of a ChatGPT
// account. The Codex mode accepts only a fixed set of fields, never stores answers and knows only
// function and x_search tools; the other mode passes unknown fields and tools through.
class PluginAICodexResponsesTransport : public PluginAIProviderTransport {
public:
    explicit PluginAICodexResponsesTransport(PluginAIProviderAPIMode mode) : m_apiMode(mode) {}

    PluginAIProviderAPIMode apiMode() const override { return m_apiMode; }
    Json buildRequestBody(const Json& options, const QString& model, bool stream,
                          const PluginAIProviderProfile& profile) const override;
    Json validateRequestBody(const Json& body, bool isStreamingRequest) const override;
    std::optional<Json> compatibleResponse(const Json& answer) const override;
    std::optional<PluginAIProviderNormalizedResponse> normalizedResponse(const Json& answer) const override;

    static QString resolveResponsesInstructions(const Json& options, const Json* messages);
    static Json chatMessagesToInputItems(const Json& messages);
    static std::optional<QString> systemMessageText(const Json& message);
    static QString flattenContentText(const Json* content);
    static bool isStoreDisabled(const Json* value);
    static std::optional<Json> normalizeResponsesTools(const Json* tools, PluginAIProviderAPIMode mode);
    static Json normalizeResponsesTool(qsizetype index, const Json& tool, PluginAIProviderAPIMode mode);

    static std::optional<QString> responsesOutputText(const Json& answer);
    static std::optional<QString> responsesReasoningText(const Json& answer);
    static QStringList collectItemTexts(const Json& value);
    static QStringList reasoningItemTexts(const Json& value);
    static std::optional<PluginAIProviderToolCall> responsesToolCall(const Json& value);

    static bool isCodexAccount(const PluginAIProviderProfile& profile);

private:
    QString messagePrefix() const;

    PluginAIProviderAPIMode m_apiMode;
};
