#include "ai/PluginAIProviderLoginCoordinator.h"

#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/PluginOAuthLoopbackCallbackServer.h"
#include "ai/model/PluginAIOAuthCoding.h"
#include "ai/model/PluginAIOAuthSignIn.h"
#include "ai/model/PluginAIProviderHTTPErrorPayload.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QStringDecoder>
#include <QUrlQuery>

#include <exception>
#include <memory>

namespace {

PluginAIProxyError loginError(const char* english, const QStringList& args = {})
{
    return PluginAIProxyError(localizedFormat(english, args));
}

std::optional<QString> loginText(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool loginFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

HttpRequest loginFormRequest(const QUrl& url, const QList<QPair<QString, QString>>& form, double timeout)
{
    HttpRequest request;
    request.url = url;
    request.method = QByteArrayLiteral("POST");
    request.timeoutSeconds = timeout;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")},
                       {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    request.body = PluginAIOAuthCoding::formURLEncodedBody(form);
    return request;
}

}  // namespace

PluginAIProviderLoginCoordinator& PluginAIProviderLoginCoordinator::shared()
{
    static PluginAIProviderLoginCoordinator coordinator(PluginAIProviderCredentialStore::shared(), Settings{});
    return coordinator;
}

PluginAIProviderLoginCoordinator::PluginAIProviderLoginCoordinator(PluginAIProviderCredentialStore& store,
                                                                   Settings settings)
    : m_store(store), m_settings(std::move(settings))
{}

bool PluginAIProviderLoginCoordinator::openInBrowser(const QUrl& url)
{
    Workspace* workspace = Platform::current().workspace;
    return workspace && workspace->openURL(url);
}

QCoro::Task<void> PluginAIProviderLoginCoordinator::login(PluginAIProviderProfile profile,
                                                          PluginAIProviderLoginPromptPresenting* presenter)
{
    if (profile.authType != PluginAIProviderAuthType::oauthExternal)
        throw loginError("%1 uses API key credentials.", {profile.displayName});
    if (profile.credentialProviderIdentifier == QLatin1String("openai-codex")) {
        auto flow = loginWithCodex(profile, presenter);
        co_await flow;
        co_return;
    }
    if (profile.credentialProviderIdentifier == QLatin1String("xai-oauth")) {
        auto flow = loginWithXAIOAuth(profile, presenter);
        co_await flow;
        co_return;
    }
    throw loginError("%1 login is not supported yet.", {profile.displayName});
}

QCoro::Task<Json> PluginAIProviderLoginCoordinator::loginJSONResponse(HttpRequest request, QString displayName)
{
    auto send = HttpClient::shared().send(request);
    const HttpResponse response = co_await send;
    if (response.statusCode < 200 || response.statusCode > 299) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(response.body);
        if (decoder.hasError()) text.clear();
        std::optional<PluginAIProviderHTTPErrorPayload> payload;
        if (auto json = JsonCoding::parse(response.body); json && json->is_object())
            payload = PluginAIProviderHTTPErrorPayload::parse(*json, response.statusCode);
        const auto kind = PluginAIErrorKinds::classifyHTTPFailure(response.statusCode, payload, text);
        std::optional<QString> code = PluginAIErrorKinds::defaultErrorCode(kind);
        if (payload && payload->code && !payload->code->isEmpty()) code = payload->code;
        throw PluginAIProxyError(localizedFormat("%1 login returned HTTP %2. %3",
                                                 {displayName, QString::number(response.statusCode), text.left(700)}),
                                 code, kind, std::nullopt, displayName, false, response.statusCode);
    }
    const auto json = JsonCoding::parse(response.body);
    if (!json || !json->is_object()) throw loginError("%1 login returned invalid JSON.", {displayName});
    co_return *json;
}

void PluginAIProviderLoginCoordinator::storeLoginCredential(const Json& answer, const PluginAIProviderProfile& profile,
                                                            const QString& tokenEndpoint, const QString& redirectURI,
                                                            const QString& baseURL, const QString& source)
{
    const QString name = profile.displayName;
    const auto access = loginText(answer, "access_token");
    if (!access) throw loginError("%1 login did not return an access token.", {name});
    const auto refresh = loginText(answer, "refresh_token");
    if (!refresh) throw loginError("%1 login did not return a refresh token.", {name});
    const QDateTime now = Scheduler::shared().now();
    PluginAIProviderStoredCredential record;
    record.kind = PluginAIProviderStoredCredential::Kind::oauthExternal;
    record.providerIdentifier = profile.credentialProviderIdentifier;
    record.providerDisplayName = name;
    record.accessToken = access;
    record.refreshToken = refresh;
    record.idToken = loginText(answer, "id_token");
    record.tokenType = loginText(answer, "token_type").value_or(QStringLiteral("Bearer"));
    const Json* expiresIn = answer.contains("expires_in") ? &answer.at("expires_in") : nullptr;
    if (auto seconds = PluginAIOAuthCoding::parseExpiresIn(expiresIn))
        record.expiresAt = now.addMSecs(qint64(qBound(1.0, *seconds, 1e10) * 1000));
    else
        record.expiresAt = PluginAIOAuthCoding::jwtExpirationDate(*access);
    record.tokenEndpoint = tokenEndpoint;
    record.clientID = profile.oauthClientID;
    record.scope = profile.oauthScope;
    record.redirectURIString = redirectURI;
    record.baseURLString = baseURL;
    record.source = source;
    record.lastRefreshAt = now;
    record.isEnabled = true;
    const QString claim = QStringLiteral("chatgpt_account_id");
    record.accountID = PluginAIOAuthCoding::jwtStringClaim(claim, record.idToken);
    if (!record.accountID) record.accountID = PluginAIOAuthCoding::jwtStringClaim(claim, access);
    if (!m_store.saveCredential(record)) throw loginError("Failed to store %1 login in Keychain.", {name});
}

QCoro::Task<void> PluginAIProviderLoginCoordinator::loginWithCodex(PluginAIProviderProfile profile,
                                                                   PluginAIProviderLoginPromptPresenting* presenter)
{
    const QString name = profile.displayName;
    if (!loginFilled(profile.oauthClientID) || !loginFilled(profile.oauthScope))
        throw loginError("Codex login profile is incomplete.");

    const QString state = Uuid::make().remove(QLatin1Char('-'));
    std::unique_ptr<PluginOAuthLoopbackCallbackServer> server;
    std::exception_ptr lastFailure;
    for (quint16 port : {m_settings.codexDefaultRedirectPort, m_settings.codexFallbackRedirectPort}) {
        try {
            auto candidate =
                std::make_unique<PluginOAuthLoopbackCallbackServer>(port, m_settings.codexRedirectPath, state);
            candidate->start();
            server = std::move(candidate);
            break;
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    if (!server) std::rethrow_exception(lastFailure);
    const QString redirectURI =
        QStringLiteral("http://localhost:%1%2").arg(server->port()).arg(m_settings.codexRedirectPath);

    try {
        const QString verifier = PluginAIOAuthSignIn::makePKCECodeVerifier();
        const QString challenge = PluginAIOAuthSignIn::makePKCECodeChallenge(verifier);
        const QUrl authorize(profile.oauthAuthorizeURLString.value_or(QString()), QUrl::StrictMode);
        if (!loginFilled(profile.oauthAuthorizeURLString) || !authorize.isValid() || authorize.scheme().isEmpty())
            throw loginError("Codex authorization endpoint is invalid.");
        QUrlQuery query;
        query.setQueryItems({{"response_type", "code"},
                             {"client_id", *profile.oauthClientID},
                             {"redirect_uri", redirectURI},
                             {"scope", *profile.oauthScope},
                             {"code_challenge", challenge},
                             {"code_challenge_method", "S256"},
                             {"id_token_add_organizations", "true"},
                             {"codex_cli_simplified_flow", "true"},
                             {"state", state}});
        QUrl authorizationURL = authorize;
        authorizationURL.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
        if (!authorizationURL.isValid()) throw loginError("Failed to build Codex login URL.");

        QString code;
        std::exception_ptr waitFailure;
        // When no browser opens, waiting would only delay the manual paste.
        if (openInBrowser(authorizationURL)) {
            try {
                auto wait = server->waitForCallback(m_settings.codexCallbackTimeout);
                const QString callback = co_await wait;
                code = PluginAIOAuthSignIn::extractAuthorizationCode(callback, state, name);
            } catch (...) {
                waitFailure = std::current_exception();
            }
        } else {
            waitFailure =
                std::make_exception_ptr(loginError("%1 login page could not be opened in the browser.", {name}));
        }
        if (waitFailure) {
            std::optional<QString> pasted;
            if (presenter) {
                auto ask = presenter->presentManualOAuthCallback(profile, authorizationURL);
                pasted = co_await ask;
            } else if (m_manualPrompt) {
                openInBrowser(authorizationURL);
                pasted = m_manualPrompt(authorizationURL, profile);
            }
            if (!pasted || pasted->trimmed().isEmpty()) std::rethrow_exception(waitFailure);
            code = PluginAIOAuthSignIn::extractAuthorizationCode(*pasted, state, name);
        }

        const QUrl tokenURL(m_settings.codexTokenURLString, QUrl::StrictMode);
        if (!tokenURL.isValid() || tokenURL.scheme().isEmpty())
            throw loginError("Codex token exchange profile is incomplete.");
        auto exchange = loginJSONResponse(loginFormRequest(tokenURL,
                                                           {{"grant_type", "authorization_code"},
                                                            {"code", code},
                                                            {"redirect_uri", redirectURI},
                                                            {"client_id", *profile.oauthClientID},
                                                            {"code_verifier", verifier}},
                                                           20),
                                          name);
        const Json answer = co_await exchange;
        const bool loopback =
            redirectURI.contains(QLatin1String("127.0.0.1")) || redirectURI.contains(QLatin1String("localhost"));
        storeLoginCredential(answer, profile, m_settings.codexTokenURLString, redirectURI, profile.baseURLString,
                             loopback ? QStringLiteral("oauth-pkce-loopback") : QStringLiteral("oauth-pkce-manual"));
    } catch (...) {
        server->stop();
        throw;
    }
    server->stop();
}

QUrl PluginAIProviderLoginCoordinator::validatedXAIDiscoveryEndpoint(const Json& discovery, const char* key) const
{
    const auto text = loginText(discovery, key);
    const QUrl url(text.value_or(QString()), QUrl::StrictMode);
    const QString host = url.host().toLower();
    const bool hostAllowed = host == m_settings.xaiIssuerHost.toLower() ||
                             host.endsWith(QLatin1Char('.') + m_settings.xaiProviderDomain.toLower());
    if (!text || !url.isValid() || url.scheme().toLower() != QLatin1String("https") || host.isEmpty() || !hostAllowed)
        throw loginError("xAI OAuth discovery returned an invalid %1.", {QString::fromLatin1(key)});
    return url;
}

QCoro::Task<void> PluginAIProviderLoginCoordinator::loginWithXAIOAuth(PluginAIProviderProfile profile,
                                                                      PluginAIProviderLoginPromptPresenting* presenter)
{
    std::shared_ptr<PluginAIProviderOAuthLoginProgressControlling> sheet;
    if (presenter) sheet = presenter->presentProgressSheet(profile.displayName);
    try {
        auto flow = runXAIFlow(profile, sheet);
        co_await flow;
    } catch (const QuivyxError& error) {
        if (sheet)
            sheet->applyProgressState(localized("Connection failed"), error.description, QStringLiteral("!"), true);
        throw;
    }
}

QCoro::Task<void> PluginAIProviderLoginCoordinator::runXAIFlow(
    PluginAIProviderProfile profile, std::shared_ptr<PluginAIProviderOAuthLoginProgressControlling> sheet)
{
    const QString name = profile.displayName;
    const QUrl discoveryURL(profile.oauthDiscoveryURLString.value_or(QString()), QUrl::StrictMode);
    if (!profile.oauthDiscoveryURLString || !discoveryURL.isValid() || discoveryURL.scheme().isEmpty())
        throw loginError("xAI OAuth discovery URL is missing.");
    HttpRequest discoveryRequest;
    discoveryRequest.url = discoveryURL;
    discoveryRequest.timeoutSeconds = 20;
    discoveryRequest.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    auto fetch = loginJSONResponse(discoveryRequest, name);
    const Json discovery = co_await fetch;
    const QUrl authorize = validatedXAIDiscoveryEndpoint(discovery, "authorization_endpoint");
    const QUrl tokenEndpoint = validatedXAIDiscoveryEndpoint(discovery, "token_endpoint");
    if (!loginFilled(profile.oauthRedirectURIString) || !loginFilled(profile.oauthClientID) ||
        !loginFilled(profile.oauthScope))
        throw loginError("xAI OAuth profile is incomplete.");
    const QString verifier = PluginAIOAuthSignIn::makePKCECodeVerifier();
    const QString challenge = PluginAIOAuthSignIn::makePKCECodeChallenge(verifier);
    const QString state = PluginAIOAuthSignIn::randomURLSafeString(32);
    const QString nonce = PluginAIOAuthSignIn::randomURLSafeString(32);
    QUrlQuery query;
    query.setQueryItems({{"response_type", "code"},
                         {"client_id", *profile.oauthClientID},
                         {"redirect_uri", *profile.oauthRedirectURIString},
                         {"scope", *profile.oauthScope},
                         {"code_challenge", challenge},
                         {"code_challenge_method", "S256"},
                         {"state", state},
                         {"nonce", nonce},
                         {"referrer", "quivyx"},
                         {"plan", "generic"}});
    QUrl authorizationURL = authorize;
    authorizationURL.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!authorizationURL.isValid()) throw loginError("Failed to build xAI OAuth authorization URL.");
    if (sheet) {
        sheet->updateAuthorizationURL(authorizationURL);
        sheet->showReadyForBrowserLogin();
    }

    const QUrl redirect(*profile.oauthRedirectURIString, QUrl::StrictMode);
    const QString host = redirect.host().toLower();
    if (!redirect.isValid() || redirect.scheme().toLower() != QLatin1String("http") ||
        (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")) || redirect.port() < 1 ||
        redirect.port() > 65535)
        throw loginError("%1 login does not have a loopback redirect URI.", {name});
    PluginOAuthLoopbackCallbackServer server(quint16(redirect.port()), redirect.path(), state);
    server.start();
    // Without a sheet nobody would open the page: open it here so the sign-in can finish.
    if (!sheet) openInBrowser(authorizationURL);
    auto wait = server.waitForCallback(m_settings.xaiCallbackTimeout);
    const QString callback = co_await wait;
    if (sheet) sheet->showAuthorizationReceived();
    const QString code = PluginAIOAuthSignIn::extractAuthorizationCode(callback, state, name);
    auto exchange = loginJSONResponse(loginFormRequest(tokenEndpoint,
                                                       {{"grant_type", "authorization_code"},
                                                        {"code", code},
                                                        {"redirect_uri", *profile.oauthRedirectURIString},
                                                        {"client_id", *profile.oauthClientID},
                                                        {"code_verifier", verifier},
                                                        {"code_challenge", challenge},
                                                        {"code_challenge_method", "S256"}},
                                                       30),
                                      name);
    const Json answer = co_await exchange;
    storeLoginCredential(answer, profile, tokenEndpoint.toString(QUrl::FullyEncoded), *profile.oauthRedirectURIString,
                         profile.baseURLString, QStringLiteral("oauth-pkce-loopback"));
    if (sheet) sheet->showConnected();
}
