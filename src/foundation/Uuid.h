#pragma once

#include <QString>

namespace Uuid {
// A random (version 4) UUID in the upper-case 36-character form "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString make();
// The same in lower case, where the stored format wants it.
QString makeLower();
// 36 characters, hyphens at 8-13-18-23, hexadecimal digits of either case elsewhere.
bool isValid(const QString& text);
}  // namespace Uuid
