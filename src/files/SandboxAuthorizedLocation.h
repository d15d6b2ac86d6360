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

    bool operator==(const SandboxAuthorizedLocation&) const = default;

    OrderedJson toJson() const;
    // Strict: every key required, with the right type; no legacy keys.
    static std::optional<SandboxAuthorizedLocation> fromJson(const Json& json);

    // The stored form of a whole list: one compact JSON array. Decoding fails as a whole.
    static QByteArray encodeList(const QList<SandboxAuthorizedLocation>& list);
    static std::optional<QList<SandboxAuthorizedLocation>> decodeList(const QByteArray& data);
};
