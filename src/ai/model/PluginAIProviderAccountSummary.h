#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One provider account as settings and the configuration sheet show it.
struct PluginAIProviderAccountSummary {
    QString identifier;
    QString displayName;
    QString description;
    QString host;
    QString defaultModel;
    PluginAIProviderAuthType authType = PluginAIProviderAuthType::apiKey;
    PluginAIProviderAPIMode apiMode = PluginAIProviderAPIMode::openAIChatCompletions;
    std::optional<QString> accountPortalURLString;
    bool hasCredentialRecord = false;
    bool isConfigured = false;
    bool isEnabled = false;
    bool needsReconnect = false;
    std::optional<QString> reconnectReason;
    std::optional<QString> sourceDescription;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> lastRefreshAt;

    friend bool operator==(const PluginAIProviderAccountSummary&, const PluginAIProviderAccountSummary&) = default;
};
