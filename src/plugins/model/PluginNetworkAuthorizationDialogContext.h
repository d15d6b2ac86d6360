#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "plugins/model/Plugin.h"
#include "plugins/model/PluginNetworkRequestFacts.h"

enum class PluginNetworkAuthorizationDialogTone { positive, accent, warning, critical, neutral };

struct PluginNetworkAuthorizationDialogDiagnostic {
    QString title;
    QString detail;
    QString symbolName;
    PluginNetworkAuthorizationDialogTone tone = PluginNetworkAuthorizationDialogTone::neutral;
    bool operator==(const PluginNetworkAuthorizationDialogDiagnostic&) const = default;
};

struct PluginNetworkAuthorizationDialogBanner {
    QString text;
    QString symbolName;
    PluginNetworkAuthorizationDialogTone tone = PluginNetworkAuthorizationDialogTone::neutral;
    bool operator==(const PluginNetworkAuthorizationDialogBanner&) const = default;
};

// Everything one consent dialog shows.
struct PluginNetworkAuthorizationDialogContext {
    QString title;
    QString subtitle;
    std::shared_ptr<const Plugin> plugin;
    QString checksum;
    PluginNetworkAuthorizationDialogTone packageTone = PluginNetworkAuthorizationDialogTone::positive;
    QString packageStatusTitle;
    QString targetTitle;
    QString targetValue;
    QString targetDetail;
    QList<PluginNetworkAuthorizationDialogDiagnostic> diagnostics;
    PluginNetworkAuthorizationDialogBanner banner;
    QString footerText;
};

// The dialog's answers.
namespace PluginNetworkAuthorizationDecision {
inline constexpr int allowOnce = 1000;
inline constexpr int alwaysAllow = 1001;
inline constexpr int deny = 1002;
}  // namespace PluginNetworkAuthorizationDecision

// The texts and cards of the two dialogs, from a request's facts.
namespace PluginNetworkAuthorizationDialogContent {

QString targetDomainLabel(const QString& host, bool isPrivate);
PluginNetworkAuthorizationDialogDiagnostic declarationDiagnostic(bool declared);
PluginNetworkAuthorizationDialogDiagnostic protocolDiagnostic(bool isPlainHTTP);
PluginNetworkAuthorizationDialogDiagnostic networkDiagnostic(const std::optional<QString>& officialProviderName,
                                                             bool isPrivate);
PluginNetworkAuthorizationDialogDiagnostic credentialDiagnostic(bool credentialsFound);
PluginNetworkAuthorizationDialogBanner hostDialogBanner(const PluginNetworkRequestFacts::Facts& facts);
QString checksumLabel(const QString& checksum);

PluginNetworkAuthorizationDialogContext hostContext(std::shared_ptr<const Plugin> plugin, const QString& checksum,
                                                    const PluginNetworkRequestFacts::Facts& facts);

struct ProviderProxyAccount {
    QString providerDisplayName;
    QString credentialLabel;
    bool usesGlobalAccount = false;
    std::optional<PluginConfigurationItem> credentialItem;
};
PluginNetworkAuthorizationDialogContext providerProxyContext(std::shared_ptr<const Plugin> plugin,
                                                             const QString& checksum,
                                                             const PluginNetworkRequestFacts::Facts& facts,
                                                             const ProviderProxyAccount& account);

}  // namespace PluginNetworkAuthorizationDialogContent
