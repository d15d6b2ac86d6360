#include "core/PluginNetworkAccessPolicy.h"

#include "core/ActionError.h"
#include "core/PluginSecurityDisclosure.h"

namespace QuivyxCore::PluginNetworkAccessPolicy {

std::optional<QString> normalizedHost(const std::optional<QString>& host)
{
    if (!host) return std::nullopt;
    QString text = host->trimmed().toLower();
    if (text.isEmpty()) return std::nullopt;
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text.isEmpty()) return std::nullopt;
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char(':'))) return std::nullopt;
    return text;
}

static bool matches(const QString& pattern, const QString& host)
{
    if (pattern.startsWith(QLatin1String("*."))) {
        const QString base = pattern.mid(2);
        return host != base && host.endsWith(QLatin1Char('.') + base);
    }
    return pattern == host;
}

QString validate(const QUrl& url, const PluginManifest& manifest, const QSet<QString>& authorizedHosts)
{
    if (!manifest.permissions || !manifest.permissions->contains(PluginPermission::network))
        throw ActionError::permissionDenied(ActionCapability::network);
    // Only web requests are authorized by a host name; any other scheme could reach the same
    // host by another protocol that the user never allowed.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw ActionError::invalidInput(QStringLiteral("Network URL must use http or https."));
    const QString rawHost = url.host(QUrl::FullyDecoded);
    const auto host = normalizedHost(rawHost.isEmpty() ? std::nullopt : std::optional<QString>(rawHost));
    if (!host) throw ActionError::invalidInput(QStringLiteral("Network URL must include a valid host."));
    std::optional<QString> matched;
    for (const auto& declaration : PluginSecurityDisclosure::declaredDomains(manifest)) {
        if (matches(declaration.host, *host)) {
            matched = declaration.host;
            break;
        }
    }
    if (!matched) throw ActionError::domainNotDeclared(*host);
    for (const auto& authorized : authorizedHosts) {
        if (normalizedHost(authorized) == matched) return *matched;
    }
    throw ActionError::domainNotAuthorized(*matched);
}

}  // namespace QuivyxCore::PluginNetworkAccessPolicy
