#include "ai/model/PluginAIErrorKind.h"

#include "ai/model/PluginAIProxyError.h"
#include "foundation/HttpClient.h"

namespace {

const QStringList& errorKindPermissionWords()
{
    static const QStringList words{"insufficient_scope", "permission_denied", "forbidden",  "unauthorized",
                                   "not authorized",     "access denied",     "not allowed"};
    return words;
}
const QStringList& errorKindQuotaWords()
{
    static const QStringList words{"billing", "quota", "credit", "insufficient_quota", "hard_limit", "usage limit"};
    return words;
}
const QStringList& errorKindRateLimitWords()
{
    static const QStringList words{"rate_limit", "too many requests", "rate limited"};
    return words;
}
const QStringList& errorKindTimeoutWords()
{
    static const QStringList words{"timeout", "timed out"};
    return words;
}
const QStringList& errorKindPayloadWords()
{
    static const QStringList words{"payload too large", "context_length_exceeded", "maximum context", "too many tokens",
                                   "request too large"};
    return words;
}
const QStringList& errorKindSafetyWords()
{
    static const QStringList words{"content_policy", "policy_violation", "safety",
                                   "moderation",     "content_filter",   "unsafe"};
    return words;
}
const QStringList& errorKindModelWords()
{
    static const QStringList words{"model_not_found", "model not found", "unsupported model", "does not support",
                                   "not supported by this model"};
    return words;
}
const QStringList& errorKindProviderDownWords()
{
    static const QStringList words{"service unavailable",   "bad gateway",    "gateway timeout", "server error",
                                   "internal server error", "upstream error", "overloaded"};
    return words;
}

}  // namespace

bool stringContainsAny(const QString& text, const QStringList& needles)
{
    for (const QString& needle : needles)
        if (text.contains(needle, Qt::CaseSensitive)) return true;
    return false;
}

bool stringContainsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles)
        if (text.contains(QLatin1String(needle), Qt::CaseSensitive)) return true;
    return false;
}

namespace PluginAIErrorKinds {

QString toString(PluginAIErrorKind kind)
{
    return QuivyxCore::toString(kind);
}

std::optional<PluginAIErrorKind> fromString(const QString& text)
{
    return QuivyxCore::fromString<PluginAIErrorKind>(text);
}

std::optional<QString> defaultErrorCode(PluginAIErrorKind kind)
{
    switch (kind) {
    case PluginAIErrorKind::authRequired: return QStringLiteral("auth_reconnect_required");
    case PluginAIErrorKind::permission: return QStringLiteral("permission_denied");
    case PluginAIErrorKind::quota: return QStringLiteral("quota_exceeded");
    case PluginAIErrorKind::rateLimited: return QStringLiteral("rate_limited");
    case PluginAIErrorKind::providerDown: return QStringLiteral("provider_down");
    case PluginAIErrorKind::badConfig: return QStringLiteral("bad_config");
    case PluginAIErrorKind::unsupportedModel: return QStringLiteral("unsupported_model");
    case PluginAIErrorKind::payloadTooLarge: return QStringLiteral("payload_too_large");
    case PluginAIErrorKind::safety: return QStringLiteral("safety_blocked");
    case PluginAIErrorKind::network: return QStringLiteral("network_error");
    case PluginAIErrorKind::timeout: return QStringLiteral("timeout");
    case PluginAIErrorKind::unknown: return std::nullopt;
    }
    return std::nullopt;
}

QString recoveryAction(PluginAIErrorKind kind)
{
    switch (kind) {
    case PluginAIErrorKind::authRequired: return QStringLiteral("sign_in_again");
    case PluginAIErrorKind::permission: return QStringLiteral("reauthorize_or_change_account");
    case PluginAIErrorKind::quota: return QStringLiteral("resolve_billing_or_quota");
    case PluginAIErrorKind::rateLimited:
    case PluginAIErrorKind::providerDown:
    case PluginAIErrorKind::timeout: return QStringLiteral("retry_later");
    case PluginAIErrorKind::badConfig: return QStringLiteral("update_configuration");
    case PluginAIErrorKind::unsupportedModel: return QStringLiteral("choose_supported_model");
    case PluginAIErrorKind::payloadTooLarge: return QStringLiteral("reduce_payload");
    case PluginAIErrorKind::safety: return QStringLiteral("revise_request");
    case PluginAIErrorKind::network: return QStringLiteral("check_connection");
    case PluginAIErrorKind::unknown: return QStringLiteral("inspect_error");
    }
    return QStringLiteral("inspect_error");
}

bool isRetriable(PluginAIErrorKind kind)
{
    return kind == PluginAIErrorKind::rateLimited || kind == PluginAIErrorKind::providerDown ||
           kind == PluginAIErrorKind::network || kind == PluginAIErrorKind::timeout;
}

PluginAIErrorKind classifyHTTPFailure(int statusCode, const std::optional<PluginAIProviderHTTPErrorPayload>& payload,
                                      const std::optional<QString>& bodyText)
{
    QStringList parts;
    if (payload) {
        for (const auto* field : {&payload->code, &payload->type, &payload->message, &payload->param})
            if (*field) parts.append(field->value().toLower());
    }
    if (bodyText) parts.append(bodyText->toLower());
    const QString text = parts.join(QLatin1Char(' '));

    if ((payload && payload->indicatesInvalidatedToken()) || statusCode == 401) return PluginAIErrorKind::authRequired;
    if (stringContainsAny(text, errorKindPermissionWords())) return PluginAIErrorKind::permission;
    if (stringContainsAny(text, errorKindQuotaWords())) return PluginAIErrorKind::quota;
    if (statusCode == 429) return PluginAIErrorKind::rateLimited;
    if (statusCode == 402) return PluginAIErrorKind::quota;
    if (stringContainsAny(text, errorKindRateLimitWords())) return PluginAIErrorKind::rateLimited;
    if (statusCode == 408) return PluginAIErrorKind::timeout;
    if (stringContainsAny(text, errorKindTimeoutWords())) return PluginAIErrorKind::timeout;
    if (statusCode == 413) return PluginAIErrorKind::payloadTooLarge;
    if (stringContainsAny(text, errorKindPayloadWords())) return PluginAIErrorKind::payloadTooLarge;
    if (stringContainsAny(text, errorKindSafetyWords())) return PluginAIErrorKind::safety;
    if (stringContainsAny(text, errorKindModelWords())) return PluginAIErrorKind::unsupportedModel;
    if (stringContainsAny(text, errorKindProviderDownWords())) return PluginAIErrorKind::providerDown;
    if (statusCode == 400 || statusCode == 404 || statusCode == 415 || statusCode == 422)
        return PluginAIErrorKind::badConfig;
    if (statusCode == 403) return PluginAIErrorKind::permission;
    if (statusCode >= 500 && statusCode <= 599) return PluginAIErrorKind::providerDown;
    return PluginAIErrorKind::unknown;
}

PluginAIErrorKind classifyTransportError(const std::exception& error)
{
    if (const auto* proxyError = dynamic_cast<const PluginAIProxyError*>(&error)) return proxyError->kind;
    if (const auto* httpError = dynamic_cast<const HttpError*>(&error)) {
        switch (httpError->kind) {
        case HttpError::timedOut: return PluginAIErrorKind::timeout;
        // No connection, unknown host, refused, dropped, TLS failures and plain http to a remote host;
        // protocol and content failures are not the network's.
        case HttpError::transport:
            return httpError->cause == HttpError::Cause::other ? PluginAIErrorKind::unknown
                                                               : PluginAIErrorKind::network;
        case HttpError::insecure: return PluginAIErrorKind::network;
        case HttpError::cancelled:
        case HttpError::redirectRefused:
        case HttpError::tooLarge: return PluginAIErrorKind::unknown;
        }
    }
    return PluginAIErrorKind::unknown;
}

}  // namespace PluginAIErrorKinds
