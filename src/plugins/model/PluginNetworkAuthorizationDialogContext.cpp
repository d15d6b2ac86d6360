#include "plugins/model/PluginNetworkAuthorizationDialogContext.h"

#include "foundation/Localization.h"
#include "plugins/model/PluginNetworkAuthorizationGrant.h"

namespace PluginNetworkAuthorizationDialogContent {

namespace {

using Tone = PluginNetworkAuthorizationDialogTone;

PluginNetworkAuthorizationDialogBanner dialogContentBanner(int rule, const PluginNetworkRequestFacts::Facts& facts)
{
    switch (rule) {
    case 1:
        return {localized("Critical alert: this request appears to include credential material in headers or URL "
                          "parameters. Quivyx will not show or log the secret value."),
                QStringLiteral("exclamationmark.triangle.fill"), Tone::critical};
    case 2:
        return {localized("Unencrypted HTTP connection: transmitting contents without SSL encryption might allow "
                          "packet sniffing or man-in-the-middle interception."),
                QStringLiteral("lock.open.fill"), Tone::critical};
    case 3:
        return {localized("Elevated risk: outbound requests addressing local hosts or private subnets can "
                          "communicate with active local services or internal databases."),
                QStringLiteral("network"), Tone::warning};
    case 4:
        return {localized("This host looks related to an AI provider but is not a recognized official provider "
                          "host. Confirm the destination carefully."),
                QStringLiteral("eye.trianglebadge.exclamationmark"), Tone::warning};
    case 5:
        return {facts.officialProviderName
                    ? localizedFormat("This domain is classified as an official %1 host. Quivyx resolves "
                                      "authentication requirements natively and keeps API keys isolated.",
                                      {*facts.officialProviderName})
                    : localized("Review the target host and plugin package details before allowing this outbound "
                                "connection."),
                QStringLiteral("info.circle.fill"), Tone::accent};
    default:
        return {localized("Undeclared target host: the destination domain is not declared in the plugin manifest "
                          "permissions configuration."),
                QStringLiteral("exclamationmark.triangle.fill"), Tone::warning};
    }
}

void dialogContentFillPackage(PluginNetworkAuthorizationDialogContext& context, std::shared_ptr<const Plugin> plugin,
                              const QString& checksum)
{
    context.plugin = std::move(plugin);
    context.checksum = checksum;
    const bool hashed = PluginNetworkGrantCoding::isHashedChecksum(checksum);
    context.packageTone = hashed ? Tone::positive : Tone::warning;
    context.packageStatusTitle = hashed ? localized("Package Safe") : localized("Package Check Pending");
    context.footerText =
        localized("Choosing \"Always Allow\" creates a persistent grant matching the current package checksum.");
}

}  // namespace

QString targetDomainLabel(const QString& host, bool isPrivate)
{
    if (isPrivate) {
        const bool loopback = host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
                              host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
        return loopback ? localized("(Loopback Address)") : localized("(Private Network)");
    }
    const int colon = host.indexOf(QLatin1Char(':'));
    const QString head = (colon < 0 ? host : host.left(colon)).trimmed().toLower();
    const QStringList labels = head.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString domain = labels.size() < 2 ? head : labels.mid(labels.size() - 2).join(QLatin1Char('.'));
    return localizedFormat("(Domain: %1)", {domain});
}

PluginNetworkAuthorizationDialogDiagnostic declarationDiagnostic(bool declared)
{
    if (declared)
        return {localized("Declared Host"), localized("Stated in manifest.json"),
                QStringLiteral("checkmark.circle.fill"), Tone::positive};
    return {localized("Undeclared Host"), localized("Missing from manifest"),
            QStringLiteral("exclamationmark.triangle.fill"), Tone::warning};
}

PluginNetworkAuthorizationDialogDiagnostic protocolDiagnostic(bool isPlainHTTP)
{
    if (isPlainHTTP)
        return {localized("HTTP Protocol"), localized("Insecure unencrypted flow"), QStringLiteral("lock.open.fill"),
                Tone::critical};
    return {localized("Secure Connection"), localized("Encrypted HTTPS protocol"), QStringLiteral("lock.fill"),
            Tone::positive};
}

PluginNetworkAuthorizationDialogDiagnostic networkDiagnostic(const std::optional<QString>& officialProviderName,
                                                             bool isPrivate)
{
    if (isPrivate)
        return {localized("Private Network"), localized("Local/subnet IP address"), QStringLiteral("network"),
                Tone::warning};
    if (officialProviderName)
        return {localized("Official Provider"), *officialProviderName, QStringLiteral("checkmark.seal.fill"),
                Tone::accent};
    return {localized("Public Network"), localized("External cloud gateway"), QStringLiteral("globe"), Tone::accent};
}

PluginNetworkAuthorizationDialogDiagnostic credentialDiagnostic(bool credentialsFound)
{
    if (credentialsFound)
        return {localized("Credentials Found"), localized("API key headers detected"),
                QStringLiteral("exclamationmark.shield.fill"), Tone::critical};
    return {localized("No Local Leak"), localized("Headers are clear of secrets"),
            QStringLiteral("checkmark.seal.fill"), Tone::positive};
}

PluginNetworkAuthorizationDialogBanner hostDialogBanner(const PluginNetworkRequestFacts::Facts& facts)
{
    int rule = 6;
    if (facts.carriesCredentials)
        rule = 1;
    else if (facts.isPlainHTTP)
        rule = 2;
    else if (facts.isPrivate)
        rule = 3;
    else if (facts.declaration && facts.looksLikeProvider)
        rule = 4;
    else if (facts.declaration)
        rule = 5;
    return dialogContentBanner(rule, facts);
}

QString checksumLabel(const QString& checksum)
{
    if (!PluginNetworkGrantCoding::isHashedChecksum(checksum)) return localized("Checksum unavailable (Sandboxed)");
    const QString shown =
        checksum.size() < 13 ? checksum : checksum.left(4) + QStringLiteral("...") + checksum.right(4);
    return QStringLiteral("SHA256: ") + shown + QStringLiteral(" (Sandboxed)");
}

PluginNetworkAuthorizationDialogContext hostContext(std::shared_ptr<const Plugin> plugin, const QString& checksum,
                                                    const PluginNetworkRequestFacts::Facts& facts)
{
    PluginNetworkAuthorizationDialogContext context;
    context.title = localized("Network Access Authorization");
    context.subtitle = localized("A plugin extension is attempting to establish a connection to a remote destination "
                                 "host. Review target credentials security below.");
    dialogContentFillPackage(context, std::move(plugin), checksum);
    context.targetTitle = localized("Outbound Target Host");
    context.targetValue = facts.target.isEmpty() ? facts.host : facts.target;
    context.targetDetail = targetDomainLabel(facts.host, facts.isPrivate);
    context.diagnostics = {declarationDiagnostic(facts.declaration.has_value()), protocolDiagnostic(facts.isPlainHTTP),
                           networkDiagnostic(facts.officialProviderName, facts.isPrivate),
                           credentialDiagnostic(facts.carriesCredentials)};
    context.banner = hostDialogBanner(facts);
    return context;
}

PluginNetworkAuthorizationDialogContext providerProxyContext(std::shared_ptr<const Plugin> plugin,
                                                             const QString& checksum,
                                                             const PluginNetworkRequestFacts::Facts& facts,
                                                             const ProviderProxyAccount& account)
{
    PluginNetworkAuthorizationDialogContext context;
    context.title = localized("AI Provider Proxy Authorization");
    context.subtitle =
        localized("A plugin extension is asking Quivyx to call a provider through native credential isolation.");
    dialogContentFillPackage(context, std::move(plugin), checksum);
    context.targetTitle = localized("Provider Target Host");
    context.targetValue = facts.host;
    context.targetDetail =
        localizedFormat("%1 · %2", {account.providerDisplayName, targetDomainLabel(facts.host, facts.isPrivate)});
    QString accountDetail = account.credentialLabel;
    if (account.credentialItem) {
        const QString label = account.credentialItem->label.localizedValue().trimmed();
        if (!label.isEmpty()) accountDetail = label;
    }
    context.diagnostics = {declarationDiagnostic(facts.declaration.has_value()),
                           protocolDiagnostic(facts.isPlainHTTP),
                           networkDiagnostic(facts.officialProviderName, facts.isPrivate),
                           {account.usesGlobalAccount ? localized("Global Account") : localized("Native Secret Proxy"),
                            accountDetail, QStringLiteral("checkmark.shield.fill"), Tone::positive}};
    if (facts.isPlainHTTP)
        context.banner = dialogContentBanner(2, facts);
    else if (facts.isPrivate)
        context.banner = dialogContentBanner(3, facts);
    else if (facts.declaration && facts.looksLikeProvider)
        context.banner = dialogContentBanner(4, facts);
    else if (facts.declaration)
        context.banner = {account.usesGlobalAccount
                              ? localizedFormat("Quivyx will call %1 with your global provider account. The extension "
                                                "can spend provider quota but cannot read the secret value.",
                                                {account.providerDisplayName})
                              : localized("Quivyx will attach this plugin-specific credential inside native code. "
                                          "The extension will not receive the secret value."),
                          QStringLiteral("info.circle.fill"), Tone::accent};
    else
        context.banner = dialogContentBanner(6, facts);
    return context;
}

}  // namespace PluginNetworkAuthorizationDialogContent
