#include "core/UrlText.h"

#include <optional>

namespace QuivyxCore::UrlText {

std::optional<QUrl> parseURLWithScheme(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace QuivyxCore::UrlText
