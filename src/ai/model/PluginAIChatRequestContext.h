#pragma once

#include "ai/model/PluginAIProviderProfile.h"
#include "foundation/HttpClient.h"

#include <QString>

// A chat request ready to send: what preparation hands to execution.
struct PluginAIChatRequestContext {
    HttpRequest request;
    PluginAIProviderProfile provider;
    QString model;
    bool isStreaming = false;
    // Where the credential came from: the runtime credential's mode, or "plugin_secure_key".
    QString authMode;
};

// Which credential a request authenticates with.
struct PluginAICredentialSelection {
    QString key;    // the plug-in's secure item key, or the account key of the settings' account
    QString label;  // shown in the consent panel
    bool usesGlobalAccount = false;

    friend bool operator==(const PluginAICredentialSelection&, const PluginAICredentialSelection&) = default;
};
