#pragma once

#include "ai/model/PluginAIProviderRuntimeCredential.h"
#include "ai/model/PluginAIProviderStoredCredential.h"
#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/HttpClient.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One kind of AI service account: names, endpoints, wire protocol, authentication and, for
// browser sign-in, the OAuth settings. Fixed data; the stored credential may change the API mode
// of the custom-endpoint profiles.
struct PluginAIProviderProfile {
    QString identifier;
    QStringList aliases;
    QString displayName;
    QString description;
    QString baseURLString;
    QString defaultModel;
    PluginAIProviderAuthType authType = PluginAIProviderAuthType::apiKey;
    PluginAIProviderAPIMode apiMode = PluginAIProviderAPIMode::openAIChatCompletions;
    QString credentialProviderIdentifier;
    std::optional<QString> accountPortalURLString;
    QStringList credentialKeyCandidates;
    bool supportsStreaming = true;
    std::optional<QString> oauthAuthorizeURLString;
    std::optional<QString> oauthTokenURLString;
    std::optional<QString> oauthDiscoveryURLString;
    std::optional<QString> oauthClientID;
    std::optional<QString> oauthScope;
    std::optional<QString> oauthRedirectURIString;
    double oauthRefreshSkewSeconds = 120;
    QList<QPair<QString, QString>> defaultHeaders;

    bool supportsCustomEndpoint() const;
    std::optional<QUrl> chatEndpointURL(const std::optional<QString>& baseURLOverride = std::nullopt) const;
    std::optional<QUrl> modelsEndpointURL(const std::optional<QString>& baseURLOverride = std::nullopt) const;
    QStringList supportedHosts() const;
    // Appends the credential header; nothing for a blank token.
    void applyAuthorizationHeader(HttpRequest& request, const PluginAIProviderRuntimeCredential& credential) const;
    // The Codex account and session headers, replacing earlier values; only for the Codex account.
    void applyCodexHeaders(HttpRequest& request, const PluginAIProviderRuntimeCredential& credential,
                           const std::optional<QString>& sessionIdentifier) const;
    PluginAIProviderProfile applyingStoredCredential(
        const std::optional<PluginAIProviderStoredCredential>& stored) const;

    friend bool operator==(const PluginAIProviderProfile&, const PluginAIProviderProfile&) = default;
};
