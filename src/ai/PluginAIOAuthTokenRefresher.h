#pragma once

#include "ai/model/PluginAIProviderProfile.h"
#include "ai/model/PluginAIProviderRuntimeCredential.h"
#include "ai/model/PluginAIProviderStoredCredential.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/HttpClient.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class PluginAIProviderCredentialStore;

// Keeps OAuth accounts usable: decides whether the stored access token may still be used, renews it
// with the refresh token, and turns a revoked refresh token into the reconnect state. Every
// refresh of every account runs one at a time on the store's refresh queue.
class PluginAIOAuthTokenRefresher {
public:
    // Sends one token request and waits for its answer; replaceable in tests.
    using TokenRequestPerformer = std::function<HttpResponse(const HttpRequest&)>;

    explicit PluginAIOAuthTokenRefresher(PluginAIProviderCredentialStore& store);

    static PluginAIProxyError reconnectError(const PluginAIProviderProfile& profile);
    // A runtime credential when the access token lies outside the profile's skew window.
    static std::optional<PluginAIProviderRuntimeCredential> freshOAuthRuntimeCredential(
        const PluginAIProviderStoredCredential& record, const PluginAIProviderProfile& profile, const QString& source);

    PluginAIProviderRuntimeCredential resolveOAuth(const PluginAIProviderStoredCredential& record,
                                                   const PluginAIProviderProfile& profile);
    PluginAIProviderRuntimeCredential refreshAfterRejection(const PluginAIProviderStoredCredential& record,
                                                            const PluginAIProviderProfile& profile,
                                                            const std::optional<QString>& rejectedToken);

    // The synchronous token request: HttpClient driven to completion on the calling thread.
    static HttpResponse performTokenRequestSynchronously(const HttpRequest& request);
    void setTokenRequestPerformer(TokenRequestPerformer performer) { m_performer = std::move(performer); }
    // Refreshed records whose save failed, by keyring account (refresh queue only).
    int unsavedRefreshCount() const { return int(m_unsaved.size()); }

private:
    PluginAIProviderStoredCredential reloadOnQueue(const PluginAIProviderStoredCredential& atHand);
    PluginAIProviderRuntimeCredential resolveOnQueue(const PluginAIProviderStoredCredential& record,
                                                     const PluginAIProviderProfile& profile, bool force,
                                                     const std::optional<QString>& rejectedToken);
    PluginAIProviderRuntimeCredential refreshOAuthCredential(const PluginAIProviderStoredCredential& record,
                                                             const PluginAIProviderProfile& profile);
    PluginAIProviderRuntimeCredential runOnQueue(std::function<PluginAIProviderRuntimeCredential()> work);

    PluginAIProviderCredentialStore& m_store;
    TokenRequestPerformer m_performer;
    QHash<QString, PluginAIProviderStoredCredential> m_unsaved;
};
