#include "ai/PluginAIProviderProxy.h"

#include "ai/PluginAIImageGenerationRegistry.h"
#include "ai/PluginAIModelValidation.h"
#include "ai/PluginAIPluginLookup.h"
#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/PluginAIProviderProxyAuthorizer.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/model/PluginAICodexSSECollector.h"
#include "ai/model/PluginAIJSONValues.h"
#include "ai/model/PluginAIProviderHTTPErrorPayload.h"
#include "ai/model/PluginAIProviderTransport.h"
#include "diagnostics/LogManager.h"
#include "foundation/HttpLineSplitter.h"
#include "foundation/Localization.h"
#include "foundation/Text.h"
#include "settings/KeychainHelper.h"

#include <QStringDecoder>

#include <memory>
#include <mutex>

namespace {
const QString proxyDiagnosticCategory = QStringLiteral("AIProviderResponses");

// The state a body consumer fills on the network thread; read after the exchange ended.
struct ProxyBodyState {
    std::mutex mutex;
    HttpResponse head;
    bool sawHead = false;
    QByteArray body;
    bool stoppedAtErrorBound = false;
    int oversizeStatus = 0;
};

bool proxySucceeded(int status)
{
    return status >= 200 && status <= 299;
}

QString proxyUtf8OrEmpty(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

[[noreturn]] void proxyRefuse(const QString& message)
{
    throw PluginAIProxyError(message);
}

PluginAIProxyError proxyInvalidResponse(const PluginAIProviderProfile& profile)
{
    return PluginAIProxyError(QStringLiteral("Invalid response from ") + profile.displayName + QLatin1Char('.'));
}

// A body the proxy will not read whole, or one the connection cut short, after the status arrived.
PluginAIProxyError proxyAnswerFailure(const HttpError& error, const PluginAIProviderProfile& profile)
{
    if (error.kind == HttpError::tooLarge)
        return PluginAIProxyError(
            localizedFormat("%1 sent an answer larger than %2 MB; it was not read.",
                            {profile.displayName, QString::number(PluginAIProviderLimits::answerBytes >> 20)}),
            std::nullopt, PluginAIErrorKind::unknown, profile.credentialProviderIdentifier, profile.displayName, false,
            error.statusCode);
    return PluginAIProxyError(localizedFormat("%1 ended the answer before it was complete.", {profile.displayName}),
                              PluginAIErrorKinds::defaultErrorCode(PluginAIErrorKinds::classifyTransportError(error)),
                              PluginAIErrorKinds::classifyTransportError(error), profile.credentialProviderIdentifier,
                              profile.displayName, false, error.statusCode);
}

std::optional<PluginAIProviderHTTPErrorPayload> proxyErrorPayload(const QByteArray& body, int statusCode)
{
    auto json = parseProviderJSON(body, false);
    if (!json || !json->is_object()) return std::nullopt;
    return PluginAIProviderHTTPErrorPayload::parse(*json, statusCode);
}

void proxyRemoveHeader(HttpRequest& request, const QByteArray& name)
{
    request.headers.removeIf(
        [&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QString> proxyHeader(const HttpRequest& request, const QByteArray& name)
{
    for (const auto& header : request.headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return QString::fromUtf8(header.second);
    return std::nullopt;
}

bool proxyIsHeaderToken(const QString& name)
{
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u > 0x7E || u <= 0x20) return false;
        if (QStringLiteral("()<>@,;:\\\"/[]?={}").contains(c)) return false;
    }
    return true;
}

void proxyLogStream(const std::function<QString()>& text)
{
    LogManager::logDiagnostic([&text] { return text(); }, proxyDiagnosticCategory, std::nullopt, true);
}

QString proxyKeysOf(const QVariantMap& map)
{
    return map.isEmpty() ? QStringLiteral("<none>") : map.keys().join(QLatin1Char(','));
}
}  // namespace

QCoro::Task<PluginAIDataResponse> performDataRequest(HttpRequest request)
{
    auto state = std::make_shared<ProxyBodyState>();
    HttpClient::BodyConsumer consumer = [state](const HttpResponse& head, const QByteArray& chunk) {
        std::lock_guard guard(state->mutex);
        if (!state->sawHead) {
            state->head = head;
            state->sawHead = true;
        }
        const bool success = proxySucceeded(head.statusCode);
        const qint64 room = (success ? PluginAIProviderLimits::answerBytes : PluginAIProviderLimits::errorBodyBytes) -
                            state->body.size();
        if (chunk.size() <= room) {
            state->body.append(chunk);
            return true;
        }
        if (success) {
            state->oversizeStatus = head.statusCode;
        } else {
            state->body.append(chunk.left(room));
            state->stoppedAtErrorBound = true;
        }
        return false;
    };
    // A declared length past the bound fails at the head, before any byte is read.
    request.maximumBytes = PluginAIProviderLimits::answerBytes;
    HttpResponse response;
    bool stoppedEarly = false;
    try {
        auto exchange = HttpClient::shared().send(std::move(request), consumer);
        response = co_await exchange;
    } catch (const HttpError& error) {
        std::lock_guard guard(state->mutex);
        if (state->oversizeStatus)
            throw HttpError(HttpError::tooLarge, QStringLiteral("The response is too large."), state->body.size(),
                            HttpError::Cause::unspecified, state->oversizeStatus);
        if (error.kind != HttpError::cancelled || !state->stoppedAtErrorBound) throw;
        stoppedEarly = true;
    }
    std::lock_guard guard(state->mutex);
    if (stoppedEarly) response = state->head;
    if (response.statusCode == 0) throw PluginAIProxyError(localized("Invalid response from AI provider."));
    co_return PluginAIDataResponse{std::move(state->body), std::move(response)};
}

PluginAIProviderProxy& PluginAIProviderProxy::shared()
{
    static PluginAIModelValidation validation(PluginAIProviderRegistry::shared(),
                                              PluginAIProviderModelDiscovery::shared(),
                                              PluginAIImageGenerationRegistry::shared());
    static PluginAIProviderProxy proxy(PluginAIProviderRegistry::shared(), PluginAIProviderCredentialStore::shared(),
                                       validation, PluginAIPluginLookup::shared(),
                                       PluginAIProviderProxyAuthorizer::shared(), KeychainHelper::shared());
    return proxy;
}

PluginAIProviderProxy::PluginAIProviderProxy(PluginAIProviderRegistry& registry, PluginAIProviderCredentialStore& store,
                                             const PluginAIModelValidation& validation,
                                             const PluginAIPluginLookup& plugins,
                                             const PluginAIProviderProxyAuthorizer& authorizer,
                                             const KeychainHelper& keychain)
    : m_registry(registry),
      m_store(store),
      m_validation(validation),
      m_plugins(plugins),
      m_authorizer(authorizer),
      m_keychain(keychain)
{}

const QSet<QString>& PluginAIProviderProxy::blockedPluginHeaderNames()
{
    static const QSet<QString> names{QStringLiteral("authorization"), QStringLiteral("x-api-key"),
                                     QStringLiteral("api-key"),       QStringLiteral("apikey"),
                                     QStringLiteral("bearer"),        QStringLiteral("access-token"),
                                     QStringLiteral("x-goog-api-key")};
    return names;
}

void PluginAIProviderProxy::applyPluginHeaders(const QVariant& headers, HttpRequest& request)
{
    if (headers.typeId() != QMetaType::QVariantMap) return;
    // Framing and hop-by-hop headers belong to the connection, never to a script.
    static const QSet<QString> connectionHeaders{QStringLiteral("host"),
                                                 QStringLiteral("content-length"),
                                                 QStringLiteral("transfer-encoding"),
                                                 QStringLiteral("connection"),
                                                 QStringLiteral("te"),
                                                 QStringLiteral("upgrade"),
                                                 QStringLiteral("proxy-authorization")};
    const QVariantMap map = headers.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QString test = it.key().trimmed().toLower();
        if (test.isEmpty() || blockedPluginHeaderNames().contains(test) || connectionHeaders.contains(test)) continue;
        if (!proxyIsHeaderToken(it.key())) continue;
        const QString value = it.value().typeId() == QMetaType::QString
                                  ? it.value().toString()
                                  : textualDescription(JsonCoding::fromVariant(it.value()));
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) || value.contains(QChar(0)))
            continue;
        request.headers.append({it.key().toUtf8(), value.toUtf8()});
    }
}

PluginAIProviderProfile PluginAIProviderProxy::resolveProviderProfile(const QVariantMap& options) const
{
    const auto name = trimmedTextOption(options.value(QStringLiteral("provider")));
    auto profile = m_registry.profileForNameOrAlias(name);
    if (!profile)
        proxyRefuse(localizedFormat("Unsupported AI provider '%1'.", {name.value_or(QStringLiteral("openai"))}));
    return *profile;
}

QString PluginAIProviderProxy::resolvePluginSecureKey(const PluginAIProviderProfile& profile,
                                                      const QString& pluginIdentifier) const
{
    QList<PluginAIPluginLookup::ConfigurationItem> secure;
    if (auto plugin = m_plugins.plugin(pluginIdentifier))
        for (const auto& item : plugin->configuration)
            if (item.isSecure) secure.append(item);
    QHash<QString, QString> byNormalizedKey;
    for (const auto& item : secure) {
        const QString normalized = normalizeIdentifierKey(item.key);
        if (!byNormalizedKey.contains(normalized)) byNormalizedKey.insert(normalized, item.key);
    }
    for (const QString& candidate : profile.credentialKeyCandidates)
        if (auto found = byNormalizedKey.constFind(normalizeIdentifierKey(candidate));
            found != byNormalizedKey.constEnd())
            return *found;
    if (secure.size() == 1) return secure.front().key;
    proxyRefuse(QStringLiteral("No secure API key configuration was found for ") + profile.displayName +
                QStringLiteral(". Add a secure key such as '") +
                (profile.credentialKeyCandidates.isEmpty() ? QStringLiteral("api_key")
                                                           : profile.credentialKeyCandidates.front()) +
                QStringLiteral("' to the plugin manifest."));
}

PluginAICredentialSelection PluginAIProviderProxy::resolveCredentialSelection(const PluginAIProviderProfile& profile,
                                                                              const QString& pluginIdentifier,
                                                                              const QVariantMap& options) const
{
    const auto plugin = m_plugins.plugin(pluginIdentifier);
    const QList<PluginAIPluginLookup::ConfigurationItem> items =
        plugin ? plugin->configuration : QList<PluginAIPluginLookup::ConfigurationItem>();
    auto labelOf = [&items](const QString& key) {
        for (const auto& item : items)
            if (item.key == key) {
                const QString label = item.label.trimmed();
                return label.isEmpty() ? key : label;
            }
        return key;
    };
    for (const char* name : {"credentialKey", "apiKeyConfigKey", "secureConfigKey"}) {
        const auto key = trimmedTextOption(options.value(QLatin1String(name)));
        if (!key) continue;
        const auto item = std::find_if(items.begin(), items.end(), [&key](const auto& i) { return i.key == *key; });
        if (item == items.end() || !item->isSecure)
            proxyRefuse(QStringLiteral("Credential key '") + *key +
                        QStringLiteral("' must be declared as a secure plugin configuration item."));
        return {*key, labelOf(*key), false};
    }
    auto mode = trimmedTextOption(options.value(QStringLiteral("authMode")));
    if (!mode) mode = trimmedTextOption(options.value(QStringLiteral("credentialMode")));
    if (mode) {
        const QString normalized = normalizeIdentifierKey(*mode);
        if (normalized == QLatin1String("plugin") || normalized == QLatin1String("pluginsecurekey") ||
            normalized == QLatin1String("pluginapikey")) {
            const QString key = resolvePluginSecureKey(profile, pluginIdentifier);
            return {key, labelOf(key), false};
        }
    }
    return {profile.credentialProviderIdentifier, profile.displayName + QStringLiteral(" Global Account"), true};
}

PluginAIProviderRuntimeCredential PluginAIProviderProxy::runtimeCredentialForSelection(
    const QString& key, bool usesGlobalAccount, const QString& pluginIdentifier, const PluginAIProviderProfile& profile)
{
    if (usesGlobalAccount) return m_store.resolveRuntimeCredential(profile);
    const QString secret = m_keychain
                               .readString(KeychainHelper::pluginSecretService,
                                           KeychainHelper::pluginSecretAccount(pluginIdentifier, key), false)
                               .value_or(QString())
                               .trimmed();
    if (secret.isEmpty())
        proxyRefuse(profile.displayName + QStringLiteral(" API key is missing. Configure secure key '") + key +
                    QStringLiteral("' in the plugin settings."));
    return {secret, std::nullopt, QStringLiteral("plugin_secure_key"), QStringLiteral("plugin_secure_key"),
            std::nullopt};
}

void PluginAIProviderProxy::authorize(const QString& pluginIdentifier, const PluginAIProviderProfile& profile,
                                      const PluginAICredentialSelection& selection, const QUrl& endpoint,
                                      const QString& surface) const
{
    PluginAIProviderProxyAuthorizer::Request request;
    request.pluginIdentifier = pluginIdentifier;
    request.providerIdentifier = profile.identifier;
    request.providerDisplayName = profile.displayName;
    request.credentialKey = (selection.usesGlobalAccount ? QStringLiteral("global:") : QString()) + selection.key;
    request.credentialLabel = selection.label;
    request.usesGlobalAccount = selection.usesGlobalAccount;
    request.endpointURL = endpoint;
    request.apiSurface = surface;
    if (!m_authorizer.authorizeProviderProxy(request)) proxyRefuse(localized("AI provider access was not authorized."));
}

PluginAIChatRequestContext PluginAIProviderProxy::prepareChatRequest(const QString& pluginIdentifier,
                                                                     const QVariantMap& options, bool isStreaming)
{
    if (!m_plugins.plugin(pluginIdentifier))
        proxyRefuse(QStringLiteral("Unknown plugin '") + pluginIdentifier + QStringLiteral("'."));
    const PluginAIUseCase useCase =
        PluginAIUseCases::fromRequestOptions(options).value_or(PluginAIUseCase::textGeneration);
    if (!PluginAIUseCases::isChatCompatible(useCase))
        proxyRefuse(localizedFormat("ai.chat supports text-generation models. Use the %1 API surface for %2 models.",
                                    {displayName(useCase), displayName(useCase).toLower()}));
    const PluginAIProviderProfile profile = resolveProviderProfile(options);
    const auto allowed = m_plugins.allowedProviders(pluginIdentifier, useCase);
    m_validation.validateProviderAllowed(profile, allowed ? &*allowed : nullptr);
    if (isStreaming && !profile.supportsStreaming)
        proxyRefuse(localizedFormat("%1 does not support streaming through Quivyx yet.", {profile.displayName}));
    const auto endpoint = profile.chatEndpointURL(std::nullopt);
    if (!endpoint) proxyRefuse(localizedFormat("Failed to build the %1 endpoint URL.", {profile.displayName}));
    const PluginAICredentialSelection selection = resolveCredentialSelection(profile, pluginIdentifier, options);
    const QString surface = isStreaming ? QStringLiteral("ai.chatStream") : QStringLiteral("ai.chat");
    authorize(pluginIdentifier, profile, selection, *endpoint, surface);
    const PluginAIProviderRuntimeCredential credential =
        runtimeCredentialForSelection(selection.key, selection.usesGlobalAccount, pluginIdentifier, profile);
    const auto finalEndpoint = profile.chatEndpointURL(credential.baseURLString);
    if (!finalEndpoint) proxyRefuse(localizedFormat("Failed to build the %1 endpoint URL.", {profile.displayName}));
    // A stored base URL on another host is another destination: ask again.
    if (finalEndpoint->host().toLower() != endpoint->host().toLower())
        authorize(pluginIdentifier, profile, selection, *finalEndpoint, surface);

    const QString model = trimmedTextOption(options.value(QStringLiteral("model"))).value_or(profile.defaultModel);
    m_validation.validateModelForUseCase(model, profile.credentialProviderIdentifier, useCase, surface);

    const auto transport = PluginAIProviderTransport::make(profile.apiMode);
    const Json jsonOptions = JsonCoding::fromVariant(options);
    const Json built = transport->buildRequestBody(jsonOptions, model, isStreaming, profile);
    const bool streamsAnswer = isStreaming || usesCodexStream(profile);
    const Json body = transport->validateRequestBody(built, streamsAnswer);

    HttpRequest request;
    request.url = *finalEndpoint;
    request.method = QByteArrayLiteral("POST");
    request.body = encodeJSONBody(body);
    request.timeoutSeconds = coerceDoubleValue(options.value(QStringLiteral("timeout"))).value_or(120);
    const bool responses = profile.apiMode == PluginAIProviderAPIMode::openAIResponses ||
                           profile.apiMode == PluginAIProviderAPIMode::codexResponses;
    const Json* stream = jsonMember(body, "stream");
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append(
        {QByteArrayLiteral("Accept"), responses && stream && stream->is_boolean() && stream->get<bool>()
                                          ? QByteArrayLiteral("text/event-stream")
                                          : QByteArrayLiteral("application/json")});
    profile.applyAuthorizationHeader(request, credential);
    std::optional<QString> session = extractSessionIdentifier(options);
    if (!session) session = trimmedTextOption(options.value(QStringLiteral("requestID")));
    if (!session) session = trimmedTextOption(options.value(QStringLiteral("requestId")));
    profile.applyCodexHeaders(request, credential, session);
    request.headers.append({QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Quivyx")});
    for (const auto& [name, value] : profile.defaultHeaders) request.headers.append({name.toUtf8(), value.toUtf8()});
    applyPluginHeaders(options.value(QStringLiteral("headers")), request);

    return {std::move(request), profile, model, isStreaming,
            selection.usesGlobalAccount ? credential.authMode : QStringLiteral("plugin_secure_key")};
}

bool PluginAIProviderProxy::usesCodexStream(const PluginAIProviderProfile& profile)
{
    return profile.apiMode == PluginAIProviderAPIMode::codexResponses &&
           profile.credentialProviderIdentifier == QLatin1String("openai-codex");
}

std::optional<QString> PluginAIProviderProxy::bearerTokenFromRequest(const HttpRequest& request)
{
    const auto header = proxyHeader(request, "Authorization");
    if (!header) return std::nullopt;
    const QString trimmed = header->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.left(7).toLower() == QLatin1String("bearer ")) {
        const QString token = trimmed.mid(7).trimmed();
        if (token.isEmpty()) return std::nullopt;
        return token;
    }
    return trimmed;
}

bool PluginAIProviderProxy::shouldRetryAfterRefresh(int statusCode, const QByteArray& body, const QString& text,
                                                    const PluginAIChatRequestContext& context, bool retryAllowed) const
{
    if (!retryAllowed || context.provider.authType != PluginAIProviderAuthType::oauthExternal) return false;
    if (statusCode != 401 && statusCode != 403) return false;
    const auto payload = proxyErrorPayload(body, statusCode);
    if (payload && payload->indicatesInvalidatedToken()) return false;
    return PluginAIErrorKinds::classifyHTTPFailure(statusCode, payload, text) == PluginAIErrorKind::authRequired;
}

PluginAIChatRequestContext PluginAIProviderProxy::refreshedContext(const PluginAIChatRequestContext& context)
{
    const auto rejected = bearerTokenFromRequest(context.request);
    const PluginAIProviderRuntimeCredential credential = m_store.refreshRuntimeCredential(context.provider, rejected);
    PluginAIChatRequestContext retried = context;
    proxyRemoveHeader(retried.request, "Authorization");
    proxyRemoveHeader(retried.request, "x-api-key");
    context.provider.applyAuthorizationHeader(retried.request, credential);
    context.provider.applyCodexHeaders(retried.request, credential, proxyHeader(retried.request, "session_id"));
    retried.authMode = credential.authMode;
    return retried;
}

PluginAIProxyError PluginAIProviderProxy::makeHTTPError(const QByteArray& responseData, int statusCode,
                                                        const QString& responseText,
                                                        const PluginAIChatRequestContext& context)
{
    const PluginAIProviderProfile& profile = context.provider;
    const auto payload = proxyErrorPayload(responseData, statusCode);
    const PluginAIErrorKind kind = PluginAIErrorKinds::classifyHTTPFailure(statusCode, payload, responseText);
    std::optional<QString> detail;
    std::optional<QString> code = PluginAIErrorKinds::defaultErrorCode(kind);
    if (payload) {
        detail = payload->message ? payload->message : payload->code ? payload->code : payload->type;
        if (payload->code && !payload->code->isEmpty()) code = payload->code;
    }
    if (payload && payload->indicatesInvalidatedToken() &&
        profile.authType == PluginAIProviderAuthType::oauthExternal) {
        const auto reason = payload->code ? payload->code : payload->type ? payload->type : payload->message;
        m_store.invalidateOAuthCredential(profile.credentialProviderIdentifier, profile.displayName, reason);
        return PluginAIProxyError(PluginAIProviderCredentialStore::oauthReconnectMessage(profile.displayName),
                                  QStringLiteral("auth_reconnect_required"), PluginAIErrorKind::authRequired,
                                  profile.credentialProviderIdentifier, profile.displayName, true, std::nullopt);
    }
    QString message;
    if (payload && (statusCode == 401 || statusCode == 403)) {
        message = profile.displayName + QStringLiteral(" authorization failed.");
        if (detail) message += QLatin1Char(' ') + *detail;
    } else {
        message = profile.displayName + QStringLiteral(" returned HTTP ") + QString::number(statusCode) +
                  QStringLiteral(". ") + (detail ? *detail : Text::prefixGraphemes(responseText, 500));
    }
    return PluginAIProxyError(message, code, kind, profile.credentialProviderIdentifier, profile.displayName, false,
                              statusCode);
}

QCoro::Task<QVariantMap> PluginAIProviderProxy::performChatRequest(PluginAIChatRequestContext context,
                                                                   bool retryAllowed)
{
    if (usesCodexStream(context.provider)) {
        auto streamed = performCodexStreamingRequest(std::move(context), retryAllowed);
        co_return co_await streamed;
    }
    std::optional<PluginAIDataResponse> answer;
    try {
        auto exchange = performDataRequest(context.request);
        answer = co_await exchange;
    } catch (const HttpError& error) {
        if (error.statusCode == 0) throw;
        throw proxyAnswerFailure(error, context.provider);
    }
    const int status = answer->response.statusCode;
    const QString text = proxyUtf8OrEmpty(answer->body);
    if (!proxySucceeded(status)) {
        if (shouldRetryAfterRefresh(status, answer->body, text, context, retryAllowed)) {
            auto retry = performChatRequest(refreshedContext(context), false);
            co_return co_await retry;
        }
        throw makeHTTPError(answer->body, status, text, context);
    }
    QVariantMap result{{QStringLiteral("status"), status},
                       {QStringLiteral("data"), text},
                       {QStringLiteral("provider"), context.provider.identifier},
                       {QStringLiteral("model"), context.model},
                       {QStringLiteral("authMode"), context.authMode}};
    if (const auto decoded = parseProviderJSON(answer->body, false)) {
        const auto transport = PluginAIProviderTransport::make(context.provider.apiMode);
        if (auto compatible = transport->compatibleResponse(*decoded))
            result.insert(QStringLiteral("json"), JsonCoding::toVariant(*compatible));
        if (auto normalized = transport->normalizedResponse(*decoded))
            result.insert(QStringLiteral("normalized"), normalized->scriptDictionary());
    }
    co_return result;
}

namespace {
PluginAIProxyError proxyStreamLineTooLong(const PluginAIProviderProfile& profile, int statusCode)
{
    return PluginAIProxyError(
        localizedFormat("%1 sent a stream line longer than %2 MB; it was not read.",
                        {profile.displayName, QString::number(PluginAIProviderLimits::streamLineBytes >> 20)}),
        std::nullopt, PluginAIErrorKind::unknown, profile.credentialProviderIdentifier, profile.displayName, false,
        statusCode);
}

// One Codex stream: lines go to the collector while the body arrives; an error status's body is
// kept instead, up to its bound.
struct ProxyStreamState : ProxyBodyState {
    // An event's data is bounded as a line is.
    PluginAICodexSSECollector collector{PluginAICodexSSECollector::Decoding::fastDeltas,
                                        PluginAIProviderLimits::streamLineBytes};
    HttpLineSplitter splitter{PluginAIProviderLimits::streamLineBytes};
    bool lineTooLong = false;
};
}  // namespace

QCoro::Task<QVariantMap> PluginAIProviderProxy::performCodexStreamingRequest(PluginAIChatRequestContext context,
                                                                             bool retryAllowed)
{
    const PluginAIProviderProfile& profile = context.provider;
    auto state = std::make_shared<ProxyStreamState>();
    HttpClient::BodyConsumer consumer = [state, profile, model = context.model](const HttpResponse& head,
                                                                                const QByteArray& chunk) {
        std::lock_guard guard(state->mutex);
        if (!state->sawHead) {
            state->head = head;
            state->sawHead = true;
            if (proxySucceeded(head.statusCode))
                proxyLogStream([&] {
                    return QStringLiteral("PluginAIProviderProxy Codex stream started\nprovider=") +
                           profile.displayName + QStringLiteral("\ncredentialProvider=") +
                           profile.credentialProviderIdentifier + QStringLiteral("\napiMode=") +
                           toString(profile.apiMode) + QStringLiteral("\nmodel=") + model +
                           QStringLiteral("\nstatus=") + QString::number(head.statusCode) +
                           QStringLiteral("\ncontentType=") +
                           QString::fromUtf8(head.header("Content-Type").value_or("<none>"));
                });
        }
        if (proxySucceeded(head.statusCode)) {
            try {
                state->splitter.feed(chunk, [state](QByteArrayView line) { state->collector.consumeLine(line); });
                if (state->collector.eventTooLarge())
                    throw HttpError(HttpError::tooLarge, QStringLiteral("An event of the response is too long."));
            } catch (const HttpError&) {
                state->lineTooLong = true;
                throw;
            }
            return true;
        }
        const qint64 room = PluginAIProviderLimits::errorBodyBytes - state->body.size();
        state->body.append(chunk.left(room));
        state->stoppedAtErrorBound = chunk.size() >= room;
        return !state->stoppedAtErrorBound;
    };
    HttpRequest request = context.request;
    request.maximumBytes = PluginAIProviderLimits::answerBytes;
    HttpResponse response;
    bool stoppedEarly = false;
    try {
        auto exchange = HttpClient::shared().send(std::move(request), consumer);
        response = co_await exchange;
    } catch (const HttpError& error) {
        std::lock_guard guard(state->mutex);
        if (error.kind == HttpError::cancelled && state->stoppedAtErrorBound) {
            stoppedEarly = true;
        } else if (state->lineTooLong) {
            throw proxyStreamLineTooLong(profile, state->head.statusCode);
        } else if (state->sawHead && (error.kind == HttpError::tooLarge || error.kind == HttpError::transport)) {
            HttpError withStatus = error;
            withStatus.statusCode = state->head.statusCode;
            throw proxyAnswerFailure(withStatus, profile);
        } else {
            throw;
        }
    }
    std::unique_lock guard(state->mutex);
    if (stoppedEarly) response = state->head;
    if (response.statusCode == 0) throw proxyInvalidResponse(profile);
    const int status = response.statusCode;
    if (!proxySucceeded(status)) {
        const QByteArray body = state->body;
        guard.unlock();
        const QString text = proxyUtf8OrEmpty(body);
        if (shouldRetryAfterRefresh(status, body, text, context, retryAllowed)) {
            auto retry = performCodexStreamingRequest(refreshedContext(context), false);
            co_return co_await retry;
        }
        throw makeHTTPError(body, status, text, context);
    }
    PluginAICodexSSECollector& collector = state->collector;
    state->splitter.finish([&collector](QByteArrayView line) { collector.consumeLine(line); });
    collector.flushEvent();
    if (collector.eventTooLarge()) throw proxyStreamLineTooLong(profile, status);

    if (const auto& error = collector.streamErrorMessage()) {
        proxyLogStream([&] {
            return QStringLiteral("PluginAIProviderProxy Codex stream failed\nprovider=") + profile.displayName +
                   QStringLiteral("\ncredentialProvider=") + profile.credentialProviderIdentifier +
                   QStringLiteral("\nmodel=") + context.model + QLatin1Char('\n') + collector.diagnosticSummary() +
                   QStringLiteral("\nerror=") + *error;
        });
        throw PluginAIProxyError(profile.displayName + QStringLiteral(" stream failed. ") + *error);
    }
    QVariantMap result{{QStringLiteral("status"), status},
                       {QStringLiteral("data"), collector.resultText().value_or(QString())},
                       {QStringLiteral("provider"), profile.identifier},
                       {QStringLiteral("model"), context.model},
                       {QStringLiteral("authMode"), context.authMode}};
    if (const auto final = collector.finalResponse()) {
        const auto transport = PluginAIProviderTransport::make(profile.apiMode);
        if (auto compatible = transport->compatibleResponse(*final))
            result.insert(QStringLiteral("json"), JsonCoding::toVariant(*compatible));
        if (auto normalized = transport->normalizedResponse(*final)) {
            result.insert(QStringLiteral("normalized"), normalized->scriptDictionary());
            if (normalized->content) result.insert(QStringLiteral("data"), *normalized->content);
        }
    }
    proxyLogStream([&] {
        const QVariant data = result.value(QStringLiteral("data"));
        return QStringLiteral("PluginAIProviderProxy Codex stream finished\nprovider=") + profile.displayName +
               QStringLiteral("\ncredentialProvider=") + profile.credentialProviderIdentifier +
               QStringLiteral("\nmodel=") + context.model + QLatin1Char('\n') + collector.diagnosticSummary() +
               QStringLiteral("\nresultDataChars=") +
               QString::number(data.typeId() == QMetaType::QString ? Text::graphemeCount(data.toString()) : 0) +
               QStringLiteral("\nresultKeys=") + proxyKeysOf(result) + QStringLiteral("\nnormalizedKeys=") +
               proxyKeysOf(result.value(QStringLiteral("normalized")).toMap());
    });
    const bool hasText = !result.value(QStringLiteral("data")).toString().trimmed().isEmpty();
    if (hasText || result.contains(QStringLiteral("json")) || result.contains(QStringLiteral("normalized")))
        co_return result;
    throw PluginAIProxyError(profile.displayName +
                             QStringLiteral(" returned an empty or unparseable stream. Check AIProviderResponses logs "
                                            "for malformedPayloadSamples."));
}
