#include "ai/model/PluginAIOAuthSignIn.h"

#include "ai/model/PluginAIProxyError.h"
#include "foundation/Crypto.h"
#include "foundation/Localization.h"

#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace PluginAIOAuthSignIn {

namespace {

QList<QueryItem> signInQueryItems(const QString& query)
{
    QList<QueryItem> items;
    for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        auto decode = [](const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
        if (equals < 0)
            items.append({decode(piece), std::nullopt});
        else
            items.append({decode(piece.left(equals)), decode(piece.mid(equals + 1))});
    }
    return items;
}

const QueryItem* signInFirstItem(const QList<QueryItem>& items, const char* name)
{
    for (const auto& item : items)
        if (item.first == QLatin1String(name)) return &item;
    return nullptr;
}

}  // namespace

QString base64URLWithoutPadding(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString makePKCECodeVerifier()
{
    return base64URLWithoutPadding(Crypto::randomBytes(64)).left(96);
}

QString makePKCECodeChallenge(const QString& verifier)
{
    return base64URLWithoutPadding(Crypto::sha256(verifier.toUtf8()));
}

QString randomURLSafeString(int byteCount)
{
    return base64URLWithoutPadding(Crypto::randomBytes(qMax(byteCount, 1)));
}

QList<QueryItem> queryItemsFromFragment(const std::optional<QString>& fragment)
{
    if (!fragment || fragment->isEmpty()) return {};
    const QUrl url(QStringLiteral("https://callback.invalid/callback?") + *fragment, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery()) return {};
    return signInQueryItems(url.query(QUrl::FullyEncoded));
}

QString extractAuthorizationCode(const QString& input, const QString& expectedState, const QString& displayName)
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty()) throw PluginAIProxyError(localizedFormat("%1 authorization code is empty.", {displayName}));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return trimmed;
    const QList<QueryItem> items = url.hasQuery() ? signInQueryItems(url.query(QUrl::FullyEncoded))
                                                  : queryItemsFromFragment(url.fragment(QUrl::FullyEncoded));
    if (items.isEmpty()) return trimmed;
    if (const QueryItem* error = signInFirstItem(items, "error"); error && error->second) {
        const QueryItem* description = signInFirstItem(items, "error_description");
        const QString reason = description && description->second ? *description->second : *error->second;
        throw PluginAIProxyError(localizedFormat("%1 authorization failed: %2", {displayName, reason}));
    }
    const QueryItem* state = signInFirstItem(items, "state");
    const QueryItem* code = signInFirstItem(items, "code");
    const bool hasCode = code && code->second && !code->second->trimmed().isEmpty();
    const bool stateMatches = state && state->second && *state->second == expectedState;
    // A present state must match; a code must come with its state.
    if ((state && state->second && !stateMatches) || (hasCode && !stateMatches))
        throw PluginAIProxyError(localizedFormat("%1 authorization failed: state mismatch.", {displayName}));
    if (hasCode) return code->second->trimmed();
    return trimmed;
}

std::optional<QString> callbackRequestTarget(const QByteArray& request)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(request);
    if (decoder.hasError()) return std::nullopt;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return std::nullopt;
    const QStringList parts = lines.first().trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.first() != QLatin1String("GET")) return std::nullopt;
    return parts.at(1);
}

}  // namespace PluginAIOAuthSignIn
