#include "plugins/model/PluginNetworkRequestFacts.h"

#include <QHostAddress>
#include <QUrlQuery>

#include <array>
#include <utility>

namespace PluginNetworkRequestFacts {

namespace {

const std::array<std::pair<const char*, const char*>, 9> kRequestFactsOfficialProviders{{
    {"api.openai.com", "OpenAI"},
    {"chatgpt.com", "OpenAI Codex"},
    {"auth.openai.com", "OpenAI Auth"},
    {"api.anthropic.com", "Anthropic"},
    {"generativelanguage.googleapis.com", "Google Gemini"},
    {"api.deepseek.com", "DeepSeek"},
    {"ark.cn-beijing.volces.com", "豆包"},
    {"openrouter.ai", "OpenRouter"},
    {"api.x.ai", "xAI"},
}};

const std::array<const char*, 10> kRequestFactsProviderKeywords{
    "openai", "anthropic", "gemini", "googleai", "deepseek", "openrouter", "doubao", "ark", "x.ai", "grok"};

const std::array<const char*, 7> kRequestFactsCredentialQueryNames{"key",          "api_key", "apikey",       "token",
                                                                   "access_token", "auth",    "authorization"};

const std::array<const char*, 7> kRequestFactsCredentialHeaderNames{
    "authorization", "x-api-key", "api-key", "apikey", "bearer", "access-token", "x-goog-api-key"};

bool requestFactsIsPrivateIPv4(quint32 address)
{
    const quint32 a = address >> 24, b = (address >> 16) & 0xff;
    return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168);
}

bool requestFactsIsNullValue(const QVariant& value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr || value.isNull();
}

}  // namespace

std::optional<QString> normalizedRequestHost(const QUrl& url)
{
    // The ASCII (punycode) form: a name decoded to Unicode can read as another, well-known one.
    const QString host = url.host(QUrl::FullyEncoded).trimmed();
    if (host.isEmpty()) return std::nullopt;
    return host.toLower();
}

namespace {

QString requestFactsAsciiHost(const QString& host)
{
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host : QString::fromLatin1(ace).toLower();
}

}  // namespace

QString normalizedDeclarationHost(const QString& declared)
{
    const QString trimmed = declared.trimmed().toLower();
    if (trimmed.startsWith(QLatin1String("*."))) return QStringLiteral("*.") + requestFactsAsciiHost(trimmed.mid(2));
    const QUrl url(trimmed);
    if (url.isValid() && !url.host().isEmpty()) return url.host(QUrl::FullyEncoded).toLower();
    const QStringList pieces = trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? trimmed : requestFactsAsciiHost(pieces.first());
}

std::optional<PluginNetworkDomainDeclaration> matchingDomainDeclaration(const QString& host,
                                                                        const PluginManifest& manifest)
{
    if (!manifest.network || !manifest.network->domains) return std::nullopt;
    for (const PluginNetworkDomainDeclaration& declaration : *manifest.network->domains) {
        const QString pattern = normalizedDeclarationHost(declaration.host);
        if (pattern.isEmpty()) continue;
        if (pattern.startsWith(QLatin1String("*."))) {
            if (host.endsWith(pattern.mid(1))) return declaration;
        } else if (host == pattern) {
            return declaration;
        }
    }
    return std::nullopt;
}

std::optional<QString> officialProviderName(const QString& host)
{
    for (const auto& [official, name] : kRequestFactsOfficialProviders)
        if (host == QLatin1String(official)) return QString::fromUtf8(name);
    return std::nullopt;
}

bool isPrivateNetworkHost(const QString& hostText)
{
    QString host = hostText;
    if (host.endsWith(QLatin1Char('.'))) host.chop(1);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        host.endsWith(QLatin1String(".local")))
        return true;
    // Literals are read as addresses: "::ffff:127.0.0.1" is loopback however it is written.
    if (host.contains(QLatin1Char(':'))) {
        QString literal = host;
        if (literal.startsWith(QLatin1Char('[')) && literal.endsWith(QLatin1Char(']')))
            literal = literal.mid(1, literal.size() - 2);
        const QHostAddress address(literal);
        if (!address.isNull()) {
            bool isIPv4 = false;
            const quint32 ipv4 = address.toIPv4Address(&isIPv4);
            if (isIPv4) return requestFactsIsPrivateIPv4(ipv4);
            if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast() ||
                address == QHostAddress(QHostAddress::AnyIPv6))
                return true;
            return false;
        }
        if (host == QLatin1String("::1") || host.startsWith(QLatin1String("fe80:")) ||
            host.startsWith(QLatin1String("fc")) || host.startsWith(QLatin1String("fd")))
            return true;
    }
    QList<qint64> numbers;
    for (const QString& piece : host.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const qint64 number = piece.toLongLong(&isNumber, 10);
        if (isNumber) numbers.append(number);
    }
    if (numbers.size() != 4) return false;
    const qint64 a = numbers[0], b = numbers[1];
    return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168);
}

bool looksLikeProviderHost(const QString& host)
{
    for (const char* keyword : kRequestFactsProviderKeywords)
        if (host.contains(QLatin1String(keyword))) return true;
    return false;
}

bool requestCarriesCredentials(const QUrl& url, const std::optional<QVariantMap>& options)
{
    if (!url.password().isEmpty()) return true;  // user:password@host
    if (url.hasQuery()) {
        const QUrlQuery query(url);
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            for (const char* name : kRequestFactsCredentialQueryNames)
                if (item.first.toLower() == QLatin1String(name)) return true;
    }
    if (!options || options->isEmpty()) return false;
    const QVariant headers = options->value(QStringLiteral("headers"));
    if (headers.typeId() != QMetaType::QVariantMap && headers.typeId() != QMetaType::QVariantHash) return false;
    const QStringList names =
        headers.typeId() == QMetaType::QVariantMap ? headers.toMap().keys() : headers.toHash().keys();
    for (const QString& header : names)
        for (const char* name : kRequestFactsCredentialHeaderNames)
            if (header.toLower() == QLatin1String(name)) return true;
    return false;
}

bool isReadOnlyRequest(const std::optional<QVariantMap>& options)
{
    if (!options || options->isEmpty()) return true;
    const QVariant method = options->value(QStringLiteral("method"));
    if (method.typeId() != QMetaType::QString) return true;
    const QString verb = method.toString().trimmed().toUpper();
    return verb == QLatin1String("GET") || verb == QLatin1String("HEAD");
}

bool requestHasPayload(const QUrl& url, const std::optional<QVariantMap>& options)
{
    if (!url.query(QUrl::FullyEncoded).isEmpty()) return true;
    if (!options || options->isEmpty() || !options->contains(QStringLiteral("body"))) return false;
    const QVariant body = options->value(QStringLiteral("body"));
    if (body.typeId() == QMetaType::QString) return !body.toString().isEmpty();
    if (body.typeId() == QMetaType::QByteArray) return !body.toByteArray().isEmpty();
    if (requestFactsIsNullValue(body)) return false;
    return true;
}

std::optional<Facts> facts(const QUrl& url, const PluginManifest& manifest, const std::optional<QVariantMap>& options,
                           bool checkCredentials)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return std::nullopt;
    const std::optional<QString> host = normalizedRequestHost(url);
    if (!host) return std::nullopt;
    Facts facts;
    facts.host = *host;
    facts.scheme = scheme;
    const int defaultPort = facts.scheme == QLatin1String("https") ? 443 : 80;
    facts.port = url.port(defaultPort);
    const QString bracketed = facts.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + facts.host + QLatin1Char(']')
                                                                     : facts.host;
    facts.target = facts.port == defaultPort ? facts.host : bracketed + QLatin1Char(':') + QString::number(facts.port);
    facts.declaration = matchingDomainDeclaration(*host, manifest);
    facts.officialProviderName = officialProviderName(*host);
    facts.isPrivate = isPrivateNetworkHost(*host);
    facts.isPlainHTTP = scheme == QLatin1String("http");
    facts.looksLikeProvider = !facts.officialProviderName && looksLikeProviderHost(*host);
    facts.carriesCredentials = checkCredentials && requestCarriesCredentials(url, options);
    return facts;
}

}  // namespace PluginNetworkRequestFacts
