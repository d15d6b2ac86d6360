#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include "plugins/model/PluginManifest.h"

// What the network authorization reads off a plug-in's outgoing request: pure functions over
// constant tables, callable on any thread. Every host argument is a normalized host.
namespace PluginNetworkRequestFacts {

// The URL's host in its ASCII form (punycode for names that are not plain ASCII), trimmed and
// lower-cased; none when it has none.
std::optional<QString> normalizedRequestHost(const QUrl& url);
// The host part of a manifest domain declaration's value; "*." patterns pass unchanged.
QString normalizedDeclarationHost(const QString& declared);
// The first declaration of the manifest that covers the host.
std::optional<PluginNetworkDomainDeclaration> matchingDomainDeclaration(const QString& host,
                                                                        const PluginManifest& manifest);
std::optional<QString> officialProviderName(const QString& host);
// Loopback, link-local and private subnets; IP literals (IPv4-mapped IPv6 included) are read as
// addresses, names by their labels.
bool isPrivateNetworkHost(const QString& host);
bool looksLikeProviderHost(const QString& host);
bool requestCarriesCredentials(const QUrl& url, const std::optional<QVariantMap>& options);
bool isReadOnlyRequest(const std::optional<QVariantMap>& options);
bool requestHasPayload(const QUrl& url, const std::optional<QVariantMap>& options);

// The facts a caller computes once per request.
struct Facts {
    QString host;
    QString scheme;  // lower-cased
    int port = 0;    // the scheme's default when the URL names none
    // What a grant covers and the dialog names: the host, with the port when it is not the
    // scheme's default ("api.example.net:8443", "[::1]:8080").
    QString target;
    std::optional<PluginNetworkDomainDeclaration> declaration;
    std::optional<QString> officialProviderName;
    bool isPrivate = false;
    bool isPlainHTTP = false;
    bool looksLikeProvider = false;  // false whenever the host is an official provider's
    bool carriesCredentials = false;
};
// None when the scheme is not http or https or there is no host. Credentials are looked for
// only when `options` are given for a host request.
std::optional<Facts> facts(const QUrl& url, const PluginManifest& manifest, const std::optional<QVariantMap>& options,
                           bool checkCredentials);

}  // namespace PluginNetworkRequestFacts
