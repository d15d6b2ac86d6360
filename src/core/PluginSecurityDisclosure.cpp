#include "core/PluginSecurityDisclosure.h"

#include "core/PluginNetworkAccessPolicy.h"

#include <QHash>

namespace QuivyxCore {

QList<PluginSecurityDisclosure> PluginSecurityDisclosure::disclosures(const PluginManifest& manifest)
{
    const auto capabilities = manifestCapabilities(manifest);
    const auto domains = declaredDomains(manifest);
    QList<PluginSecurityDisclosure> list;
    for (const auto& action : manifest.actions)
        list.append(
            PluginSecurityDisclosure{action.title.localizedValue(), capabilities, domains, actionInputKinds(action)});
    return list;
}

std::set<ActionCapability> PluginSecurityDisclosure::manifestCapabilities(const PluginManifest& manifest)
{
    std::set<ActionCapability> set;
    if (manifest.permissions) {
        for (auto permission : *manifest.permissions) {
            switch (permission) {
            case PluginPermission::network: set.insert(ActionCapability::network); break;
            case PluginPermission::clipboardRead: set.insert(ActionCapability::clipboardRead); break;
            case PluginPermission::clipboardWrite:
            case PluginPermission::paste: set.insert(ActionCapability::clipboardWrite); break;
            case PluginPermission::localFileRead: set.insert(ActionCapability::fileRead); break;
            case PluginPermission::localFileWrite: set.insert(ActionCapability::fileWrite); break;
            case PluginPermission::notifications:
            case PluginPermission::ui:
            case PluginPermission::runAppleScript:
            case PluginPermission::runShellScript: break;
            }
        }
    }
    if (!set.count(ActionCapability::network)) set.insert(ActionCapability::offline);
    return set;
}

std::set<ActionInputKind> PluginSecurityDisclosure::actionInputKinds(const PluginAction& action)
{
    if (action.inputScopes && !action.inputScopes->empty()) return *action.inputScopes;
    const QString kind = action.extensionKind.value_or(QString()).toLower();
    if (kind == QLatin1String("urlaction")) return {ActionInputKind::url};
    if (kind == QLatin1String("imageaction")) return {ActionInputKind::image};
    if (kind == QLatin1String("fileaction")) return {ActionInputKind::files};
    if (kind == QLatin1String("mixedaction")) return {ActionInputKind::mixed};
    return {ActionInputKind::text};
}

QList<PluginNetworkDomainDeclaration> PluginSecurityDisclosure::declaredDomains(const PluginManifest& manifest)
{
    QList<PluginNetworkDomainDeclaration> list;
    if (!manifest.network || !manifest.network->domains) return list;
    for (auto declaration : *manifest.network->domains) {
        const auto host = PluginNetworkAccessPolicy::normalizedHost(declaration.host);
        if (!host) continue;
        declaration.host = *host;
        list.append(declaration);
    }
    return list;
}

size_t qHash(const PluginSecurityDisclosure& d, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, d.actionTitle);
    for (auto c : d.capabilities) seed = combine(seed, int(c));
    for (const auto& domain : d.domains) seed = combine(seed, qHash(domain));
    for (auto k : d.inputKinds) seed = combine(seed, int(k) + 100);
    return seed;
}

}  // namespace QuivyxCore
