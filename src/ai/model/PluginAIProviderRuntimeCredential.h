#pragma once

#include <QString>

#include <optional>

// The credential one request authenticates with.
struct PluginAIProviderRuntimeCredential {
    QString bearerToken;
    std::optional<QString> baseURLString;
    QString authMode;
    QString sourceDescription;
    std::optional<QString> accountID;

    friend bool operator==(const PluginAIProviderRuntimeCredential&,
                           const PluginAIProviderRuntimeCredential&) = default;
};
