#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Small pure pieces of the OAuth side. No token signature is checked: claims only label the
// account and set the refresh schedule.
namespace PluginAIOAuthCoding {

// application/x-www-form-urlencoded with the RFC 3986 unreserved set (a space is %20).
QByteArray formURLEncodedBody(const QList<QPair<QString, QString>>& fields);
// The claims object of a JWT (second piece, base64url); absent unless it is a JSON object.
std::optional<Json> decodeJWTPayload(const QString& token);
// A text claim, trimmed and non-empty.
std::optional<QString> jwtStringClaim(const QString& claim, const std::optional<QString>& token);
// The "exp" claim as a date (fractions kept).
std::optional<QDateTime> jwtExpirationDate(const QString& token);
// "expires_in" as a number or a decimal text; a value that is not finite is absent.
std::optional<double> parseExpiresIn(const Json* value);
// The first 8 bytes of SHA-256, lower-case hex: 16 characters.
QString tokenFingerprint(const QString& secret);

}  // namespace PluginAIOAuthCoding
