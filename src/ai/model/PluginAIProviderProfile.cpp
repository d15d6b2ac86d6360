#include "ai/model/PluginAIProviderProfile.h"

#include "ai/model/PluginAIOAuthCoding.h"
#include "foundation/Uuid.h"

#include <QUrlQuery>

namespace {

QString profileEndpointBase(const QString& baseURLString, const std::optional<QString>& baseURLOverride)
{
    QString base = baseURLString;
    if (baseURLOverride && !baseURLOverride->trimmed().isEmpty()) base = baseURLOverride->trimmed();
    qsizetype start = 0;
    qsizetype end = base.size();
    while (start < end && base.at(start) == QLatin1Char('/')) ++start;
    while (end > start && base.at(end - 1) == QLatin1Char('/')) --end;
    return base.mid(start, end - start);
}

std::optional<QUrl> profileParsedURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return url;
}

void profileSetHeader(HttpRequest& request, const QByteArray& name, const QString& value)
{
    request.headers.removeIf(
        [&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    request.headers.append({name, value.toUtf8()});
}

bool profileIsCustomEndpointAccount(const PluginAIProviderProfile& profile)
{
    if (profile.authType != PluginAIProviderAuthType::apiKey) return false;
    const QString key = normalizeIdentifierKey(profile.credentialProviderIdentifier);
    return key == QLatin1String("openai") || key == QLatin1String("customendpoint") || key == QLatin1String("lmstudio");
}

}  // namespace

bool PluginAIProviderProfile::supportsCustomEndpoint() const
{
    return profileIsCustomEndpointAccount(*this);
}

std::optional<QUrl> PluginAIProviderProfile::chatEndpointURL(const std::optional<QString>& baseURLOverride) const
{
    QString path;
    switch (apiMode) {
    case PluginAIProviderAPIMode::openAIChatCompletions: path = QStringLiteral("/chat/completions"); break;
    case PluginAIProviderAPIMode::openAIResponses:
    case PluginAIProviderAPIMode::codexResponses: path = QStringLiteral("/responses"); break;
    case PluginAIProviderAPIMode::anthropicMessages: path = QStringLiteral("/messages"); break;
    }
    return profileParsedURL(profileEndpointBase(baseURLString, baseURLOverride) + path);
}

std::optional<QUrl> PluginAIProviderProfile::modelsEndpointURL(const std::optional<QString>& baseURLOverride) const
{
    auto url = profileParsedURL(profileEndpointBase(baseURLString, baseURLOverride) + QStringLiteral("/models"));
    if (!url || credentialProviderIdentifier != QLatin1String("openai-codex")) return url;
    QUrlQuery query(*url);
    if (!query.hasQueryItem(QStringLiteral("client_version"))) {
        query.addQueryItem(QStringLiteral("client_version"), QStringLiteral("1.0.0"));
        QUrl withVersion = *url;
        withVersion.setQuery(query);
        if (withVersion.isValid()) return withVersion;
    }
    return url;
}

QStringList PluginAIProviderProfile::supportedHosts() const
{
    QStringList hosts;
    auto add = [&hosts](const std::optional<QUrl>& url) {
        if (!url) return;
        const QString host = url->host().toLower();
        if (!host.isEmpty() && !hosts.contains(host)) hosts.append(host);
    };
    add(profileParsedURL(baseURLString));
    if (accountPortalURLString) add(profileParsedURL(*accountPortalURLString));
    add(chatEndpointURL());
    add(modelsEndpointURL());
    return hosts;
}

void PluginAIProviderProfile::applyAuthorizationHeader(HttpRequest& request,
                                                       const PluginAIProviderRuntimeCredential& credential) const
{
    const QString token = credential.bearerToken.trimmed();
    if (token.isEmpty()) return;
    if (apiMode == PluginAIProviderAPIMode::anthropicMessages && authType == PluginAIProviderAuthType::apiKey)
        request.headers.append({QByteArrayLiteral("x-api-key"), token.toUtf8()});
    else
        request.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()});
}

void PluginAIProviderProfile::applyCodexHeaders(HttpRequest& request,
                                                const PluginAIProviderRuntimeCredential& credential,
                                                const std::optional<QString>& sessionIdentifier) const
{
    if (credentialProviderIdentifier != QLatin1String("openai-codex")) return;
    std::optional<QString> account;
    if (credential.accountID && !credential.accountID->trimmed().isEmpty())
        account = credential.accountID->trimmed();
    else
        account = PluginAIOAuthCoding::jwtStringClaim(QStringLiteral("chatgpt_account_id"), credential.bearerToken);
    if (account) profileSetHeader(request, QByteArrayLiteral("ChatGPT-Account-ID"), *account);
    QString session = sessionIdentifier ? sessionIdentifier->trimmed() : QString();
    if (session.isEmpty()) session = Uuid::make();
    profileSetHeader(request, QByteArrayLiteral("session_id"), session);
    profileSetHeader(request, QByteArrayLiteral("x-client-request-id"), session);
    profileSetHeader(request, QByteArrayLiteral("originator"), QStringLiteral("codex_cli_rs"));
}

PluginAIProviderProfile PluginAIProviderProfile::applyingStoredCredential(
    const std::optional<PluginAIProviderStoredCredential>& stored) const
{
    if (!profileIsCustomEndpointAccount(*this) || !stored || !stored->apiMode) return *this;
    if (*stored->apiMode != PluginAIProviderAPIMode::openAIChatCompletions &&
        *stored->apiMode != PluginAIProviderAPIMode::openAIResponses)
        return *this;
    PluginAIProviderProfile effective = *this;
    effective.apiMode = *stored->apiMode;
    return effective;
}
