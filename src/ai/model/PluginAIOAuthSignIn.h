#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The shared pieces of the two PKCE sign-in flows.
namespace PluginAIOAuthSignIn {

using QueryItem = QPair<QString, std::optional<QString>>;

QString base64URLWithoutPadding(const QByteArray& bytes);
// 86 characters of base64url.
QString makePKCECodeVerifier();
// base64url(SHA-256(verifier)): 43 characters.
QString makePKCECodeChallenge(const QString& verifier);
// max(byteCount, 1) secure random bytes as base64url.
QString randomURLSafeString(int byteCount);
QList<QueryItem> queryItemsFromFragment(const std::optional<QString>& fragment);
// The code of a callback URL, of a URL whose answer is in its fragment, or a pasted bare code.
// A provider error and a state other than the expected one throw PluginAIProxyError; so does a
// callback that carries a code without any state, which could come from another sign-in.
QString extractAuthorizationCode(const QString& input, const QString& expectedState, const QString& displayName);

// The target of a loopback request's first line: "GET <target> ..." only.
std::optional<QString> callbackRequestTarget(const QByteArray& request);

}  // namespace PluginAIOAuthSignIn
