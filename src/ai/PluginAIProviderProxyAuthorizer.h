#pragma once

#include <QString>
#include <QUrl>

// The user's consent before a plug-in's request goes to an AI provider with a credential the
// plug-in never sees. Refuses everything until the network authorization is installed.
class PluginAIProviderProxyAuthorizer {
public:
    struct Request {
        QString pluginIdentifier;
        QString providerIdentifier;
        QString providerDisplayName;
        QString credentialKey;  // "global:" before the account key for the settings' provider account
        QString credentialLabel;
        bool usesGlobalAccount = false;
        QUrl endpointURL;
        QString apiSurface;  // "ai.chat" or "ai.chatStream"
    };

    virtual ~PluginAIProviderProxyAuthorizer() = default;
    // Blocks while the user decides.
    virtual bool authorizeProviderProxy(const Request& request) const { return false; }

    static PluginAIProviderProxyAuthorizer& shared();
    static void install(PluginAIProviderProxyAuthorizer* authorizer);
};
