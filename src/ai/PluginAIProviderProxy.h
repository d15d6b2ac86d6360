#pragma once

#include "ai/model/PluginAIChatRequestContext.h"
#include "ai/model/PluginAIProviderRuntimeCredential.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/HttpClient.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <qcoro/qcorotask.h>

class KeychainHelper;
class PluginAIModelValidation;
class PluginAIPluginLookup;
class PluginAIProviderCredentialStore;
class PluginAIProviderProxyAuthorizer;
class PluginAIProviderRegistry;

// The response of one data request.
struct PluginAIDataResponse {
    QByteArray body;
    HttpResponse response;
};

// Provider answers are read only this far.
namespace PluginAIProviderLimits {
inline constexpr qint64 errorBodyBytes = 1 << 20;
inline constexpr qint64 answerBytes = 64 << 20;
inline constexpr qsizetype streamLineBytes = 8 << 20;
}  // namespace PluginAIProviderLimits

// One data request on its own: the body up to the answer bound, an error status's body up to the
// error bound (the rest unread). Transport errors pass unchanged; a body past the bound fails with
// HttpError::tooLarge carrying the status.
QCoro::Task<PluginAIDataResponse> performDataRequest(HttpRequest request);

// A plug-in's chat call: checked against its manifest, the provider's rules and the user's consent,
// built in the provider's wire format, sent with a credential the plug-in never sees, and retried
// once after a rejected sign-in.
class PluginAIProviderProxy {
public:
    static PluginAIProviderProxy& shared();
    PluginAIProviderProxy(PluginAIProviderRegistry& registry, PluginAIProviderCredentialStore& store,
                          const PluginAIModelValidation& validation, const PluginAIPluginLookup& plugins,
                          const PluginAIProviderProxyAuthorizer& authorizer, const KeychainHelper& keychain);

    // Header names a plug-in's "headers" option may not set.
    static const QSet<QString>& blockedPluginHeaderNames();

    // Synchronous; may wait for the user's consent. Throws PluginAIProxyError.
    PluginAIChatRequestContext prepareChatRequest(const QString& pluginIdentifier, const QVariantMap& options,
                                                  bool isStreaming);
    PluginAIProviderProfile resolveProviderProfile(const QVariantMap& options) const;
    PluginAICredentialSelection resolveCredentialSelection(const PluginAIProviderProfile& profile,
                                                           const QString& pluginIdentifier,
                                                           const QVariantMap& options) const;
    QString resolvePluginSecureKey(const PluginAIProviderProfile& profile, const QString& pluginIdentifier) const;
    PluginAIProviderRuntimeCredential runtimeCredentialForSelection(const QString& key, bool usesGlobalAccount,
                                                                    const QString& pluginIdentifier,
                                                                    const PluginAIProviderProfile& profile);

    // The script's "headers" option: a dictionary whose entries are added unless blocked, not HTTP
    // tokens, carrying line breaks or NUL, or hop-by-hop and framing headers.
    static void applyPluginHeaders(const QVariant& headers, HttpRequest& request);

    // The chat result a script receives.
    QCoro::Task<QVariantMap> performChatRequest(PluginAIChatRequestContext context, bool retryAllowed);
    QCoro::Task<QVariantMap> performCodexStreamingRequest(PluginAIChatRequestContext context, bool retryAllowed);
    // May mark a revoked sign-in in the credential store.
    PluginAIProxyError makeHTTPError(const QByteArray& responseData, int statusCode, const QString& responseText,
                                     const PluginAIChatRequestContext& context);
    static std::optional<QString> bearerTokenFromRequest(const HttpRequest& request);
    static bool usesCodexStream(const PluginAIProviderProfile& profile);

private:
    // Whether a failed status earns the one retry after a refreshed sign-in.
    bool shouldRetryAfterRefresh(int statusCode, const QByteArray& body, const QString& text,
                                 const PluginAIChatRequestContext& context, bool retryAllowed) const;
    PluginAIChatRequestContext refreshedContext(const PluginAIChatRequestContext& context);
    void authorize(const QString& pluginIdentifier, const PluginAIProviderProfile& profile,
                   const PluginAICredentialSelection& selection, const QUrl& endpoint, const QString& surface) const;

    PluginAIProviderRegistry& m_registry;
    PluginAIProviderCredentialStore& m_store;
    const PluginAIModelValidation& m_validation;
    const PluginAIPluginLookup& m_plugins;
    const PluginAIProviderProxyAuthorizer& m_authorizer;
    const KeychainHelper& m_keychain;
};
