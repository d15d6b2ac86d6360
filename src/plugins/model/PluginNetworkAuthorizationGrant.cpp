#include "plugins/model/PluginNetworkAuthorizationGrant.h"

#include "foundation/Json.h"
#include "foundation/Localization.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace PluginNetworkGrantCoding {

namespace {

const char* const kGrantCodingRequired[] = {"pluginIdentifier", "pluginChecksum", "host"};

void grantCodingAppendString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    const bool plain = std::none_of(utf8.cbegin(), utf8.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '"' || byte == '\\' || byte < 0x20;
    });
    if (plain) {
        out += utf8;
        out += '"';
        return;
    }
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

void grantCodingAppendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::isfinite(value) ? value : 0.0);
    out.append(buffer, int(result.ptr - buffer));
}

}  // namespace

QByteArray encode(const PluginNetworkGrantStore& store)
{
    // Written by hand: the store is rewritten on every use of a grant, and a document tree of a
    // thousand grants costs several times this.
    QByteArray out;
    out.reserve(int(store.size()) * 320 + 2);
    out += '{';
    bool first = true;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        const PluginNetworkStoredGrant& grant = it.value();
        if (!first) out += ',';
        first = false;
        grantCodingAppendString(out, it.key());
        out += ":{\"pluginIdentifier\":";
        grantCodingAppendString(out, grant.pluginIdentifier);
        out += ",\"pluginChecksum\":";
        grantCodingAppendString(out, grant.pluginChecksum);
        out += ",\"host\":";
        grantCodingAppendString(out, grant.host);
        if (grant.declarationHostPattern) {
            out += ",\"declarationHostPattern\":";
            grantCodingAppendString(out, *grant.declarationHostPattern);
        }
        if (grant.scheme) {
            out += ",\"scheme\":";
            grantCodingAppendString(out, *grant.scheme);
        }
        out += ",\"createdAt\":";
        grantCodingAppendNumber(out, JsonCoding::toReferenceSeconds(grant.createdAt));
        out += ",\"lastUsedAt\":";
        grantCodingAppendNumber(out, JsonCoding::toReferenceSeconds(grant.lastUsedAt));
        out += '}';
    }
    out += '}';
    return out;
}

std::optional<PluginNetworkGrantStore> decode(const QByteArray& data)
{
    const Json object = Json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    PluginNetworkGrantStore store;
    store.reserve(int(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Json& entry = it.value();
        if (!entry.is_object()) return std::nullopt;
        for (const char* name : kGrantCodingRequired)
            if (!entry.contains(name) || !entry[name].is_string()) return std::nullopt;
        for (const char* name : {"createdAt", "lastUsedAt"})
            if (!entry.contains(name) || !entry[name].is_number()) return std::nullopt;
        PluginNetworkStoredGrant grant;
        grant.pluginIdentifier = entry["pluginIdentifier"].get<QString>();
        grant.pluginChecksum = entry["pluginChecksum"].get<QString>();
        grant.host = entry["host"].get<QString>();
        for (auto [name, field] :
             {std::pair{"declarationHostPattern", &grant.declarationHostPattern}, std::pair{"scheme", &grant.scheme}}) {
            const auto member = entry.find(name);
            if (member == entry.end() || member->is_null()) continue;
            if (!member->is_string()) return std::nullopt;
            *field = member->get<QString>();
        }
        grant.createdAt = JsonCoding::fromReferenceSeconds(entry["createdAt"].get<double>());
        grant.lastUsedAt = JsonCoding::fromReferenceSeconds(entry["lastUsedAt"].get<double>());
        store.insert(QString::fromStdString(it.key()), grant);
    }
    return store;
}

QString hostGrantKey(const QString& pluginIdentifier, const QString& checksum, const QString& host)
{
    return pluginIdentifier + QLatin1Char('|') + checksum + QLatin1Char('|') + host;
}

QString providerProxyTarget(const QString& providerIdentifier, const QString& credentialKey, const QString& host)
{
    return QStringLiteral("provider-proxy:") + providerIdentifier + QLatin1Char(':') + credentialKey +
           QLatin1Char(':') + host;
}

QString providerProxyGrantKey(const QString& pluginIdentifier, const QString& checksum,
                              const QString& providerIdentifier, const QString& credentialKey, const QString& host)
{
    return pluginIdentifier + QLatin1Char('|') + checksum + QStringLiteral("|provider-proxy|") + providerIdentifier +
           QLatin1Char('|') + credentialKey + QLatin1Char('|') + host;
}

bool isHashedChecksum(const QString& checksum)
{
    return !checksum.startsWith(QLatin1String("unhashed-"));
}

QString unhashedChecksum(const QString& pluginIdentifier, const QString& version)
{
    return QStringLiteral("unhashed-") + pluginIdentifier + QLatin1Char('-') + version;
}

}  // namespace PluginNetworkGrantCoding

QString PluginAuthorizationGrantSummary::toString(GrantKind kind)
{
    switch (kind) {
    case GrantKind::networkHost: return QStringLiteral("networkHost");
    case GrantKind::secureConfig: return QStringLiteral("secureConfig");
    case GrantKind::providerProxy: return QStringLiteral("providerProxy");
    }
    return {};
}

std::optional<PluginAuthorizationGrantSummary::GrantKind> PluginAuthorizationGrantSummary::grantKindFromString(
    const QString& text)
{
    for (GrantKind kind : {GrantKind::networkHost, GrantKind::secureConfig, GrantKind::providerProxy})
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

QString PluginAuthorizationGrantSummary::title(GrantKind kind)
{
    switch (kind) {
    case GrantKind::networkHost: return localized("Network Host");
    case GrantKind::secureConfig: return localized("Secure Key");
    case GrantKind::providerProxy: return localized("AI Provider Proxy");
    }
    return {};
}

PluginAuthorizationGrantSummary::TargetDescription PluginAuthorizationGrantSummary::describeGrantTarget(
    const QString& target)
{
    static const QString securePrefix = QStringLiteral("secure-config:");
    static const QString proxyPrefix = QStringLiteral("provider-proxy:");
    if (target.startsWith(securePrefix))
        return {GrantKind::secureConfig,
                target.mid(securePrefix.size()),
                localized("Plugin-specific secure configuration read"),
                {}};
    if (target.startsWith(proxyPrefix)) {
        const QStringList pieces = target.mid(proxyPrefix.size()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const QString provider = pieces.isEmpty() ? localized("Provider") : pieces.first();
        const QString host = pieces.isEmpty() ? QString() : pieces.last().toLower();
        const QString credential = pieces.size() < 3 ? QString() : pieces.mid(1, pieces.size() - 2).join(':');
        const QString detail = credential.startsWith(QLatin1String("global:"))
                                   ? localized("Global provider account")
                                   : localizedFormat("Plugin secure key: %1", {credential});
        return {GrantKind::providerProxy, provider + QStringLiteral(" -> ") + host, detail, host};
    }
    return {GrantKind::networkHost, target, localized("Direct plugin network request"), {}};
}

void PluginAuthorizationGrantSummary::sort(QList<PluginAuthorizationGrantSummary>& summaries)
{
    std::stable_sort(summaries.begin(), summaries.end(), [](const auto& a, const auto& b) {
        if (a.lastUsedAt != b.lastUsedAt) return a.lastUsedAt > b.lastUsedAt;
        return QString::localeAwareCompare(a.pluginDisplayName.toCaseFolded(), b.pluginDisplayName.toCaseFolded()) < 0;
    });
}
