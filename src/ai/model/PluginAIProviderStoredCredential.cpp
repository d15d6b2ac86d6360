#include "ai/model/PluginAIProviderStoredCredential.h"

namespace {

bool storedCredentialIsBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

std::optional<QDateTime> storedCredentialDate(const Json& json, const char* key)
{
    auto text = JsonCoding::requireIfPresent<QString>(json, key);
    if (!text) return std::nullopt;
    auto date = JsonCoding::fromIso8601(*text);
    if (!date)
        throw DecodingError(
            DecodingError::DataCorrupted,
            QStringLiteral("%1: Expected date string to be ISO8601-formatted.").arg(QLatin1String(key)));
    return date;
}

}  // namespace

QString PluginAIProviderStoredCredential::kindToString(Kind kind)
{
    return kind == Kind::apiKey ? QStringLiteral("api_key") : QStringLiteral("oauth_external");
}

std::optional<PluginAIProviderStoredCredential::Kind> PluginAIProviderStoredCredential::kindFromString(
    const QString& text)
{
    if (text == QLatin1String("api_key")) return Kind::apiKey;
    if (text == QLatin1String("oauth_external")) return Kind::oauthExternal;
    return std::nullopt;
}

Json PluginAIProviderStoredCredential::toJson() const
{
    Json json = Json::object();
    json["version"] = version;
    json["kind"] = kindToString(kind).toStdString();
    json["providerIdentifier"] = providerIdentifier.toStdString();
    json["providerDisplayName"] = providerDisplayName.toStdString();
    auto text = [&json](const char* key, const std::optional<QString>& value) {
        if (value) json[key] = value->toStdString();
    };
    auto date = [&json](const char* key, const std::optional<QDateTime>& value) {
        if (value) json[key] = JsonCoding::toIso8601(*value).toStdString();
    };
    text("apiKey", apiKey);
    text("accessToken", accessToken);
    text("refreshToken", refreshToken);
    text("idToken", idToken);
    text("tokenType", tokenType);
    date("expiresAt", expiresAt);
    text("tokenEndpoint", tokenEndpoint);
    text("clientID", clientID);
    text("scope", scope);
    text("redirectURIString", redirectURIString);
    text("baseURLString", baseURLString);
    if (apiMode) json["apiMode"] = toString(*apiMode).toStdString();
    text("source", source);
    date("lastRefreshAt", lastRefreshAt);
    if (isEnabled) json["isEnabled"] = *isEnabled;
    text("accountID", accountID);
    return json;
}

PluginAIProviderStoredCredential PluginAIProviderStoredCredential::fromJson(const Json& json)
{
    using JsonCoding::require;
    using JsonCoding::requireIfPresent;
    PluginAIProviderStoredCredential record;
    record.version = require<int>(json, "version");
    const QString kindText = require<QString>(json, "kind");
    auto kind = kindFromString(kindText);
    if (!kind)
        throw DecodingError(DecodingError::DataCorrupted,
                            QStringLiteral("Cannot initialize Kind from invalid String value ") + kindText);
    record.kind = *kind;
    record.providerIdentifier = require<QString>(json, "providerIdentifier");
    record.providerDisplayName = require<QString>(json, "providerDisplayName");
    record.apiKey = requireIfPresent<QString>(json, "apiKey");
    record.accessToken = requireIfPresent<QString>(json, "accessToken");
    record.refreshToken = requireIfPresent<QString>(json, "refreshToken");
    record.idToken = requireIfPresent<QString>(json, "idToken");
    record.tokenType = requireIfPresent<QString>(json, "tokenType");
    record.expiresAt = storedCredentialDate(json, "expiresAt");
    record.tokenEndpoint = requireIfPresent<QString>(json, "tokenEndpoint");
    record.clientID = requireIfPresent<QString>(json, "clientID");
    record.scope = requireIfPresent<QString>(json, "scope");
    record.redirectURIString = requireIfPresent<QString>(json, "redirectURIString");
    record.baseURLString = requireIfPresent<QString>(json, "baseURLString");
    if (auto it = json.find("apiMode"); it != json.end() && !it->is_null())
        record.apiMode = decodeAIRawValue<PluginAIProviderAPIMode>(*it, "apiMode");
    record.source = requireIfPresent<QString>(json, "source");
    record.lastRefreshAt = storedCredentialDate(json, "lastRefreshAt");
    record.isEnabled = requireIfPresent<bool>(json, "isEnabled");
    record.accountID = requireIfPresent<QString>(json, "accountID");
    return record;
}

bool PluginAIProviderStoredCredential::hasSecret() const
{
    return !storedCredentialIsBlank(kind == Kind::oauthExternal ? accessToken : apiKey);
}

std::optional<QString> PluginAIProviderStoredCredential::reconnectReason() const
{
    if (kind != Kind::oauthExternal || !source) return std::nullopt;
    const QString trimmed = source->trimmed();
    static const QString marker = QStringLiteral("oauth_invalidated");
    if (!trimmed.startsWith(marker)) return std::nullopt;
    if (!trimmed.startsWith(marker + QLatin1Char(':'))) return QString();
    const QString reason = trimmed.mid(marker.size() + 1).trimmed();
    if (reason.isEmpty()) return std::nullopt;
    return reason;
}

bool PluginAIProviderStoredCredential::needsReconnect(const QDateTime& now) const
{
    if (kind != Kind::oauthExternal) return false;
    if (reconnectReason()) return true;
    const bool hasAccess = !storedCredentialIsBlank(accessToken);
    const bool hasRefresh = !storedCredentialIsBlank(refreshToken);
    if (!hasAccess) return !hasRefresh;
    if (hasRefresh) return false;
    return expiresAt && *expiresAt <= now;
}
