#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace QuivyxCore::UrlText {

// The URL as one encoded text ("file:///tmp/a%20b.txt").
inline QString absoluteString(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded());
}

// A text that is one complete URL with a scheme: strict RFC 3986 parsing, so text with spaces
// or other characters a URL cannot hold ("Todo: buy milk") is not taken for one.
std::optional<QUrl> parseURLWithScheme(const QString& text);

}  // namespace QuivyxCore::UrlText
