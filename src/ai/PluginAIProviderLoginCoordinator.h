#pragma once

#include "ai/PluginAIProviderLoginPresenting.h"
#include "ai/model/PluginAIProviderProfile.h"
#include "foundation/HttpClient.h"
#include "foundation/Json.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class PluginAIProviderCredentialStore;

// Signs the Codex and xAI login accounts in with the authorization-code flow and PKCE in the
// user's browser, and stores the tokens through the credential store.
class PluginAIProviderLoginCoordinator {
public:
    struct Settings {
        QString codexIssuer = QStringLiteral("https://auth.openai.com");
        QString codexTokenURLString = QStringLiteral("https://auth.openai.com/oauth/token");
        QString codexDeviceURLString = QStringLiteral("https://auth.openai.com/codex/device");
        quint16 codexDefaultRedirectPort = 1455;
        quint16 codexFallbackRedirectPort = 1457;
        QString codexRedirectPath = QStringLiteral("/auth/callback");
        QString xaiIssuerHost = QStringLiteral("auth.x.ai");
        QString xaiProviderDomain = QStringLiteral("x.ai");
        double codexCallbackTimeout = 300;
        double xaiCallbackTimeout = 180;
    };
    // The manual paste without a presenter (the modal alert of the user interface); by default
    // there is none.
    using ManualPrompt =
        std::function<std::optional<QString>(const QUrl& authorizationURL, const PluginAIProviderProfile& profile)>;

    static PluginAIProviderLoginCoordinator& shared();
    PluginAIProviderLoginCoordinator(PluginAIProviderCredentialStore& store, Settings settings);

    void setManualPrompt(ManualPrompt prompt) { m_manualPrompt = std::move(prompt); }

    // Throws PluginAIProxyError, or the server's and the network's errors.
    QCoro::Task<void> login(PluginAIProviderProfile profile, PluginAIProviderLoginPromptPresenting* presenter);

    // The discovery endpoint under key, when it is https on the issuer's host or a subdomain of the
    // provider's domain.
    QUrl validatedXAIDiscoveryEndpoint(const Json& discovery, const char* key) const;

    // Sends a sign-in request and reads its JSON object answer.
    static QCoro::Task<Json> loginJSONResponse(HttpRequest request, QString displayName);
    // Turns a token answer into the account's OAuth record and saves it.
    void storeLoginCredential(const Json& answer, const PluginAIProviderProfile& profile, const QString& tokenEndpoint,
                              const QString& redirectURI, const QString& baseURL, const QString& source);

private:
    QCoro::Task<void> loginWithCodex(PluginAIProviderProfile profile, PluginAIProviderLoginPromptPresenting* presenter);
    QCoro::Task<void> loginWithXAIOAuth(PluginAIProviderProfile profile,
                                        PluginAIProviderLoginPromptPresenting* presenter);
    QCoro::Task<void> runXAIFlow(PluginAIProviderProfile profile,
                                 std::shared_ptr<PluginAIProviderOAuthLoginProgressControlling> sheet);
    static bool openInBrowser(const QUrl& url);

    PluginAIProviderCredentialStore& m_store;
    Settings m_settings;
    ManualPrompt m_manualPrompt;
};
