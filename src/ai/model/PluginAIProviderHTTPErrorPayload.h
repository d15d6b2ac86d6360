#pragma once

#include "foundation/Json.h"

#include <QString>

#include <optional>

// What a provider's error body says. Texts are present only when non-blank, and stored trimmed.
struct PluginAIProviderHTTPErrorPayload {
    int statusCode = 0;
    std::optional<QString> message;
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<QString> param;

    // body: the decoded JSON object of the response. An inner "error" object is the source;
    // a missing key falls back to the body, a present but unusable value does not.
    static PluginAIProviderHTTPErrorPayload parse(const Json& body, int statusCode);
    // A 401/403 whose code, type or message says the token was revoked.
    bool indicatesInvalidatedToken() const;

    friend bool operator==(const PluginAIProviderHTTPErrorPayload&, const PluginAIProviderHTTPErrorPayload&) = default;
};
