#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The keyring record of one provider account: an API key or the tokens of a browser sign-in.
struct PluginAIProviderStoredCredential {
    enum class Kind { apiKey, oauthExternal };

    int version = 1;
    Kind kind = Kind::apiKey;
    QString providerIdentifier;
    QString providerDisplayName;
    std::optional<QString> apiKey;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> idToken;
    std::optional<QString> tokenType;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> tokenEndpoint;
    std::optional<QString> clientID;
    std::optional<QString> scope;
    std::optional<QString> redirectURIString;
    std::optional<QString> baseURLString;
    std::optional<PluginAIProviderAPIMode> apiMode;
    std::optional<QString> source;
    std::optional<QDateTime> lastRefreshAt;
    std::optional<bool> isEnabled;
    std::optional<QString> accountID;

    static QString kindToString(Kind kind);
    static std::optional<Kind> kindFromString(const QString& text);

    // Dates as ISO 8601 text in whole UTC seconds; absent fields are left out, never null.
    Json toJson() const;
    // Strict: a missing required key, a wrong type, an unknown kind or API mode, or a date without
    // a zone throws DecodingError.
    static PluginAIProviderStoredCredential fromJson(const Json& json);

    bool hasSecret() const;
    // The reason of an invalidated sign-in: empty when none was given, absent when not invalidated.
    std::optional<QString> reconnectReason() const;
    // Usable again only after a new sign-in.
    bool needsReconnect(const QDateTime& now) const;

    friend bool operator==(const PluginAIProviderStoredCredential&, const PluginAIProviderStoredCredential&) = default;
};

// Token details settings show; never the secret itself.
struct PluginAIProviderTokenSummary {
    QString providerIdentifier;
    QString providerDisplayName;
    PluginAIProviderStoredCredential::Kind kind = PluginAIProviderStoredCredential::Kind::apiKey;
    QString tokenPreview;
    QString tokenFingerprint;
    int tokenLength = 0;
    bool hasRefreshToken = false;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> sourceDescription;
    std::optional<QString> scope;
    bool isEnabled = true;

    friend bool operator==(const PluginAIProviderTokenSummary&, const PluginAIProviderTokenSummary&) = default;
};
