#include "ai/model/PluginAIProviderHTTPErrorPayload.h"

namespace {

// The value under key in source, else (only when source lacks the key) in fallback; usable only as
// a non-blank text.
std::optional<QString> httpErrorPayloadText(const Json& source, const Json& fallback, const char* key,
                                            const char* lastKey = nullptr)
{
    const Json* value = nullptr;
    if (auto it = source.find(key); it != source.end())
        value = &*it;
    else if (auto it2 = fallback.find(key); it2 != fallback.end())
        value = &*it2;
    else if (lastKey) {
        if (auto it3 = fallback.find(lastKey); it3 != fallback.end()) value = &*it3;
    }
    if (!value || !value->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

PluginAIProviderHTTPErrorPayload PluginAIProviderHTTPErrorPayload::parse(const Json& body, int statusCode)
{
    PluginAIProviderHTTPErrorPayload payload;
    payload.statusCode = statusCode;
    if (!body.is_object()) return payload;
    const Json* source = &body;
    if (auto it = body.find("error"); it != body.end() && it->is_object()) source = &*it;
    payload.message = httpErrorPayloadText(*source, body, "message", "detail");
    payload.type = httpErrorPayloadText(*source, body, "type");
    payload.code = httpErrorPayloadText(*source, body, "code");
    payload.param = httpErrorPayloadText(*source, body, "param");
    return payload;
}

bool PluginAIProviderHTTPErrorPayload::indicatesInvalidatedToken() const
{
    if (statusCode != 401 && statusCode != 403) return false;
    static const QStringList markers{"token_invalidated", "invalid_token", "invalid_grant",
                                     "token has been invalidated", "signing in again"};
    for (const auto* field : {&code, &type, &message}) {
        if (!*field) continue;
        const QString lowered = field->value().toLower();
        for (const QString& marker : markers)
            if (lowered.contains(marker)) return true;
    }
    return false;
}
