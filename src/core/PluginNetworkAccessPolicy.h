#pragma once

#include "core/PluginManifest.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace QuivyxCore {

// Which network destinations a plug-in may reach: its manifest declares them, the user allows them.
namespace PluginNetworkAccessPolicy {

// Trimmed, lower-cased, without trailing dots; absent when empty or when it holds "/" or ":".
std::optional<QString> normalizedHost(const std::optional<QString>& host);

// The declaration pattern that admits the URL, when that pattern is among the authorized hosts.
// Throws ActionError: permissionDenied(network), invalidInput (not http or https, or no valid
// host), domainNotDeclared(host) or domainNotAuthorized(pattern).
QString validate(const QUrl& url, const PluginManifest& manifest, const QSet<QString>& authorizedHosts);

}  // namespace PluginNetworkAccessPolicy
}  // namespace QuivyxCore
