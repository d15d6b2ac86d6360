#pragma once

#include <QString>

#include <optional>

// Trimmed, at most 24 user-perceived characters (trimmed again after the cut); none when empty.
std::optional<QString> normalizedClipboardHistoryTagName(const QString& name);
