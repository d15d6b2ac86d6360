#include "ai/PluginAIOAuthTokenRefresher.h"

#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/model/PluginAIOAuthCoding.h"
#include "ai/model/PluginAIProviderHTTPErrorPayload.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "settings/KeychainHelper.h"

#include <QStringDecoder>

#include <exception>

namespace {

std::optional<QString> refresherText(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> refresherAccountID(const std::optional<QString>& idToken, const std::optional<QString>& access)
{
    const QString claim = QStringLiteral("chatgpt_account_id");
    if (auto fromId = PluginAIOAuthCoding::jwtStringClaim(claim, idToken)) return fromId;
    return PluginAIOAuthCoding::jwtStringClaim(claim, access);
}

}  // namespace

PluginAIOAuthTokenRefresher::PluginAIOAuthTokenRefresher(PluginAIProviderCredentialStore& store)
    : m_store(store), m_performer(&PluginAIOAuthTokenRefresher::performTokenRequestSynchronously)
{}

PluginAIProxyError PluginAIOAuthTokenRefresher::reconnectError(const PluginAIProviderProfile& profile)
{
    return PluginAIProxyError(PluginAIProviderCredentialStore::oauthReconnectMessage(profile.displayName),
                              QStringLiteral("auth_reconnect_required"), PluginAIErrorKind::authRequired,
                              profile.credentialProviderIdentifier, profile.displayName, true);
}

std::optional<PluginAIProviderRuntimeCredential> PluginAIOAuthTokenRefresher::freshOAuthRuntimeCredential(
    const PluginAIProviderStoredCredential& record, const PluginAIProviderProfile& profile, const QString& source)
{
    const QString access = record.accessToken.value_or(QString()).trimmed();
    if (access.isEmpty()) return std::nullopt;
    if (record.expiresAt) {
        const double remaining = Scheduler::shared().now().msecsTo(*record.expiresAt) / 1000.0;
        if (remaining <= profile.oauthRefreshSkewSeconds) return std::nullopt;
    }
    std::optional<QString> account = record.accountID;
    if (!account) account = refresherAccountID(record.idToken, access);
    return PluginAIProviderRuntimeCredential{access, record.baseURLString, QStringLiteral("global_provider_login"),
                                             source, account};
}

PluginAIProviderRuntimeCredential PluginAIOAuthTokenRefresher::runOnQueue(
    std::function<PluginAIProviderRuntimeCredential()> work)
{
    std::optional<PluginAIProviderRuntimeCredential> result;
    std::exception_ptr failure;
    m_store.refreshQueue().sync([&] {
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    return *result;
}

PluginAIProviderStoredCredential PluginAIOAuthTokenRefresher::reloadOnQueue(
    const PluginAIProviderStoredCredential& atHand)
{
    const QString account = normalizeAIProviderIdentifier(atHand.providerIdentifier);
    // A refreshed record that could not be saved is the newest truth: its refresh token may have
    // rotated, so the stored one would be refused. Try to save it again before using it.
    if (auto unsaved = m_unsaved.constFind(account); unsaved != m_unsaved.constEnd()) {
        const PluginAIProviderStoredCredential kept = *unsaved;
        if (m_store.saveCredential(kept)) m_unsaved.remove(account);
        return kept;
    }
    return m_store.loadCredential(atHand.providerIdentifier).value_or(atHand);
}

PluginAIProviderRuntimeCredential PluginAIOAuthTokenRefresher::resolveOAuth(
    const PluginAIProviderStoredCredential& record, const PluginAIProviderProfile& profile)
{
    const QString source = record.source.value_or(QStringLiteral("oauth_external"));
    if (auto fresh = freshOAuthRuntimeCredential(record, profile, source)) return *fresh;
    return runOnQueue([&] { return resolveOnQueue(reloadOnQueue(record), profile, false, std::nullopt); });
}

PluginAIProviderRuntimeCredential PluginAIOAuthTokenRefresher::refreshAfterRejection(
    const PluginAIProviderStoredCredential& record, const PluginAIProviderProfile& profile,
    const std::optional<QString>& rejectedToken)
{
    return runOnQueue([&] { return resolveOnQueue(reloadOnQueue(record), profile, true, rejectedToken); });
}

PluginAIProviderRuntimeCredential PluginAIOAuthTokenRefresher::resolveOnQueue(
    const PluginAIProviderStoredCredential& record, const PluginAIProviderProfile& profile, bool force,
    const std::optional<QString>& rejectedToken)
{
    if (record.needsReconnect(Scheduler::shared().now())) throw reconnectError(profile);
    if (record.isEnabled == false)
        throw PluginAIProxyError(localizedFormat(
            "%1 global provider account is disabled. Enable it in Quivyx Settings.", {profile.displayName}));
    const QString source = record.source.value_or(QStringLiteral("oauth_external"));
    if (auto fresh = freshOAuthRuntimeCredential(record, profile, source)) {
        const bool rejectedIsStored = force && rejectedToken && rejectedToken->trimmed() == fresh->bearerToken;
        if (!rejectedIsStored) return *fresh;
    }
    return refreshOAuthCredential(record, profile);
}

PluginAIProviderRuntimeCredential PluginAIOAuthTokenRefresher::refreshOAuthCredential(
    const PluginAIProviderStoredCredential& record, const PluginAIProviderProfile& profile)
{
    const QString name = profile.displayName;
    const QString refreshToken = record.refreshToken.value_or(QString()).trimmed();
    if (refreshToken.isEmpty()) throw reconnectError(profile);
    const std::optional<QString> endpointText =
        record.tokenEndpoint ? record.tokenEndpoint : profile.oauthTokenURLString;
    const QUrl endpoint(endpointText.value_or(QString()), QUrl::StrictMode);
    if (!endpointText || !endpoint.isValid() || endpoint.scheme().isEmpty() || endpoint.host().isEmpty())
        throw PluginAIProxyError(
            localizedFormat("%1 login cannot refresh because its token endpoint is missing.", {name}));
    const QString clientID = record.clientID ? *record.clientID : profile.oauthClientID.value_or(QString());

    QList<QPair<QString, QString>> form{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                        {QStringLiteral("refresh_token"), refreshToken}};
    if (!clientID.isEmpty()) form.append({QStringLiteral("client_id"), clientID});
    HttpRequest request;
    request.url = endpoint;
    request.method = QByteArrayLiteral("POST");
    request.timeoutSeconds = 30;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.body = PluginAIOAuthCoding::formURLEncodedBody(form);

    const HttpResponse response = m_performer(request);  // transport errors pass unchanged
    if (response.statusCode < 200 || response.statusCode > 299) {
        std::optional<PluginAIProviderHTTPErrorPayload> payload;
        if (auto json = JsonCoding::parse(response.body); json && json->is_object())
            payload = PluginAIProviderHTTPErrorPayload::parse(*json, response.statusCode);
        if (payload && payload->indicatesInvalidatedToken()) {
            std::optional<QString> reason = payload->code   ? payload->code
                                            : payload->type ? payload->type
                                                            : payload->message;
            m_store.invalidateOAuthCredential(profile.credentialProviderIdentifier, name, reason);
            throw reconnectError(profile);
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(response.body);
        if (decoder.hasError()) text.clear();
        const auto kind = PluginAIErrorKinds::classifyHTTPFailure(response.statusCode, payload, text);
        std::optional<QString> code = PluginAIErrorKinds::defaultErrorCode(kind);
        if (payload && payload->code && !payload->code->isEmpty()) code = payload->code;
        throw PluginAIProxyError(localizedFormat("%1 login refresh failed with HTTP %2. %3",
                                                 {name, QString::number(response.statusCode), text.left(500)}),
                                 code, kind, profile.credentialProviderIdentifier, name, false, response.statusCode);
    }
    const auto answer = JsonCoding::parse(response.body);
    if (!answer || !answer->is_object())
        throw PluginAIProxyError(localizedFormat("%1 login refresh returned invalid JSON.", {name}));
    const auto access = refresherText(*answer, "access_token");
    if (!access) throw PluginAIProxyError(localizedFormat("%1 login refresh did not return an access token.", {name}));

    const QDateTime now = Scheduler::shared().now();
    PluginAIProviderStoredCredential updated = record;
    updated.accessToken = access;
    if (auto rotated = refresherText(*answer, "refresh_token")) updated.refreshToken = rotated;
    if (auto idToken = refresherText(*answer, "id_token")) updated.idToken = idToken;
    if (auto tokenType = refresherText(*answer, "token_type")) updated.tokenType = tokenType;
    updated.lastRefreshAt = now;
    const Json* expiresIn = answer->contains("expires_in") ? &answer->at("expires_in") : nullptr;
    if (auto seconds = PluginAIOAuthCoding::parseExpiresIn(expiresIn))
        updated.expiresAt = now.addMSecs(qint64(qBound(1.0, *seconds, 1e10) * 1000));
    else if (auto exp = PluginAIOAuthCoding::jwtExpirationDate(*access))
        updated.expiresAt = exp;
    if (auto account = refresherAccountID(updated.idToken, access)) updated.accountID = account;

    const QString account = normalizeAIProviderIdentifier(updated.providerIdentifier);
    if (m_store.saveCredential(updated)) {
        m_unsaved.remove(account);
    } else {
        // The issuer may have rotated the refresh token: losing this record would sign the user out.
        m_unsaved.insert(account, updated);
        systemLogError(QStringLiteral("AI provider account %1: refreshed tokens could not be saved; kept to save again")
                           .arg(account));
    }
    return {*access, updated.baseURLString, QStringLiteral("global_provider_login"), QStringLiteral("oauth_refresh"),
            updated.accountID};
}

HttpResponse PluginAIOAuthTokenRefresher::performTokenRequestSynchronously(const HttpRequest& request)
{
    // The exchange runs on a thread of its own while the caller blocks: an event loop spun on the
    // refresh queue would let the next queued refresh run in the middle of this one.
    static SerialQueue requestQueue(QStringLiteral("com.quivyx.ai-provider-refresh.request"));
    std::optional<HttpResponse> response;
    requestQueue.sync([&] {
        QCoro::Task<HttpResponse> task = HttpClient::shared().send(request);
        response = QCoro::waitFor(task);
    });
    if (!response) throw PluginAIProxyError(localized("AI provider credential refresh did not complete."));
    return *response;
}
