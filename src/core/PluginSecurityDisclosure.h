#pragma once

#include "core/ActionCapability.h"
#include "core/ActionInputKind.h"
#include "core/PluginManifest.h"

#include <QList>
#include <QString>

#include <set>

namespace QuivyxCore {

// What one action of a plug-in may do and where it may connect, for the disclosure shown
// before the plug-in is used.
struct PluginSecurityDisclosure {
    QString actionTitle;
    std::set<ActionCapability> capabilities;
    QList<PluginNetworkDomainDeclaration> domains;
    std::set<ActionInputKind> inputKinds;

    // One disclosure per action, in action order.
    static QList<PluginSecurityDisclosure> disclosures(const PluginManifest& manifest);
    // The capabilities the manifest's permissions grant; `offline` unless `network` is among them.
    static std::set<ActionCapability> manifestCapabilities(const PluginManifest& manifest);
    // inputScopes when present and not empty, else by extensionKind, else {text}.
    static std::set<ActionInputKind> actionInputKinds(const PluginAction& action);
    // The manifest's network declarations whose host normalises, with the normalised host.
    static QList<PluginNetworkDomainDeclaration> declaredDomains(const PluginManifest& manifest);

    friend bool operator==(const PluginSecurityDisclosure&, const PluginSecurityDisclosure&) = default;
};

size_t qHash(const PluginSecurityDisclosure& disclosure, size_t seed = 0);

}  // namespace QuivyxCore
