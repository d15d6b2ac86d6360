#include "ai/model/PluginAIOAuthCoding.h"

#include "foundation/Crypto.h"

#include <QRegularExpression>

#include <cmath>

namespace PluginAIOAuthCoding {

namespace {

QByteArray oauthPercentEncoded(const QString& text)
{
    static const QByteArray unreserved =
        QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    QByteArray out;
    for (char byte : text.toUtf8()) {
        if (unreserved.contains(byte))
            out.append(byte);
        else {
            static const char hex[] = "0123456789ABCDEF";
            const auto u = static_cast<unsigned char>(byte);
            out.append('%').append(hex[u >> 4]).append(hex[u & 0xF]);
        }
    }
    return out;
}

}  // namespace

QByteArray formURLEncodedBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArrayList parts;
    for (const auto& [name, value] : fields) parts.append(oauthPercentEncoded(name) + '=' + oauthPercentEncoded(value));
    return parts.join('&');
}

std::optional<Json> decodeJWTPayload(const QString& token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    QByteArray encoded = pieces.at(1).toLatin1();
    if (pieces.at(1).size() != encoded.size()) return std::nullopt;
    while (encoded.size() % 4 != 0) encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    auto json = JsonCoding::parse(*decoded);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

std::optional<QString> jwtStringClaim(const QString& claim, const std::optional<QString>& token)
{
    if (!token) return std::nullopt;
    const QString trimmed = token->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    auto payload = decodeJWTPayload(trimmed);
    if (!payload) return std::nullopt;
    auto it = payload->find(claim.toStdString());
    if (it == payload->end() || !it->is_string()) return std::nullopt;
    const QString value = QString::fromStdString(it->get<std::string>()).trimmed();
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<QDateTime> jwtExpirationDate(const QString& token)
{
    auto payload = decodeJWTPayload(token);
    if (!payload) return std::nullopt;
    auto it = payload->find("exp");
    if (it == payload->end() || !it->is_number()) return std::nullopt;
    const double seconds = it->get<double>();
    // Beyond any representable date: no expiry rather than a wrapped one.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

std::optional<double> parseExpiresIn(const Json* value)
{
    if (!value) return std::nullopt;
    if (value->is_number() && !value->is_boolean()) {
        const double d = value->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!value->is_string()) return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString tokenFingerprint(const QString& secret)
{
    return QString::fromLatin1(Crypto::sha256(secret.toUtf8()).left(8).toHex());
}

}  // namespace PluginAIOAuthCoding
