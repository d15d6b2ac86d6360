#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A folder the user authorized: the grant's identity, the folder's path as picked, and its bookmark.
struct SandboxAuthorizedLocation {
    QString id;  // upper-case UUID text
    QString displayPath;
    QByteArray bookmarkData;
    // The plug-in that asked for the grant in a panel; absent when the user made it in preferences.
    // A plug-in's grant widens only that plug-in's scope.
    std::optional<QString> requestingPluginIdentifier;

    bool operator==(const SandboxAuthorizedLocation&) const = default;

    OrderedJson toJson() const;
    // Strict: every key required, with the right type; no legacy keys. "pluginIdentifier" is
    // optional, so lists stored before it existed still read.
    static std::optional<SandboxAuthorizedLocation> fromJson(const Json& json);

    // The stored form of a whole list: one compact JSON array. Decoding fails as a whole.
    static QByteArray encodeList(const QList<SandboxAuthorizedLocation>& list);
    static std::optional<QList<SandboxAuthorizedLocation>> decodeList(const QByteArray& data);
};
