#pragma once

#include <QString>

namespace QuivyxCore {

// The identifiers of the nine built-in text utilities.
namespace BuiltInActionID {
inline const QString cleanText = QStringLiteral("builtin.clean-text");
inline const QString namingStyle = QStringLiteral("builtin.naming-style");
inline const QString countText = QStringLiteral("builtin.count-text");
inline const QString formatJSON = QStringLiteral("builtin.format-json");
inline const QString base64 = QStringLiteral("builtin.base64");
inline const QString cleanURL = QStringLiteral("builtin.clean-url");
inline const QString qrCode = QStringLiteral("builtin.qr-code");
inline const QString combineCopy = QStringLiteral("builtin.combine-copy");
inline const QString inspectContent = QStringLiteral("builtin.inspect-content");
}  // namespace BuiltInActionID

}  // namespace QuivyxCore
