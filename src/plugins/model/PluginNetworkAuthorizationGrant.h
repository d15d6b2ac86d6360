#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One saved "Always Allow" decision, bound to the plug-in's identifier and package checksum.
struct PluginNetworkStoredGrant {
    QString pluginIdentifier;
    QString pluginChecksum;
    QString host;  // a normalized host, or a provider-proxy target
    std::optional<QString> declarationHostPattern;
    std::optional<QString> scheme;
    QDateTime createdAt;
    QDateTime lastUsedAt;

    bool operator==(const PluginNetworkStoredGrant&) const = default;
};

using PluginNetworkGrantStore = QHash<QString, PluginNetworkStoredGrant>;

namespace PluginNetworkGrantCoding {
// A JSON object of grant key to grant; dates as seconds since 2001.
QByteArray encode(const PluginNetworkGrantStore& store);
// None when it is not such an object or any entry lacks a required member or mistypes one.
std::optional<PluginNetworkGrantStore> decode(const QByteArray& data);

QString hostGrantKey(const QString& pluginIdentifier, const QString& checksum, const QString& host);
QString providerProxyTarget(const QString& providerIdentifier, const QString& credentialKey, const QString& host);
QString providerProxyGrantKey(const QString& pluginIdentifier, const QString& checksum,
                              const QString& providerIdentifier, const QString& credentialKey, const QString& host);
bool isHashedChecksum(const QString& checksum);
QString unhashedChecksum(const QString& pluginIdentifier, const QString& version);
}  // namespace PluginNetworkGrantCoding

// One saved decision as the preferences list it.
struct PluginAuthorizationGrantSummary {
    enum class GrantKind { networkHost, secureConfig, providerProxy };

    QString id;
    QString pluginIdentifier;
    QString pluginDisplayName;
    GrantKind kind = GrantKind::networkHost;
    QString primaryText;
    QString detailText;
    QDateTime createdAt;
    QDateTime lastUsedAt;

    bool operator==(const PluginAuthorizationGrantSummary&) const = default;

    static QString toString(GrantKind kind);
    static std::optional<GrantKind> grantKindFromString(const QString& text);
    static QString title(GrantKind kind);

    struct TargetDescription {
        GrantKind kind;
        QString primaryText;
        QString detailText;
        QString providerProxyTargetHost;  // empty unless a provider-proxy target
    };
    static TargetDescription describeGrantTarget(const QString& target);
    // Later use first, then display names ignoring case.
    static void sort(QList<PluginAuthorizationGrantSummary>& summaries);
};
