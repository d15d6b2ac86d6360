#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"

#include <optional>

// What makes two captures the same content though their pasteboard types differ: "text:",
// "remoteURLs:", "localFiles:" or "preview:" followed by the content; none for an item without any.
std::optional<QString> clipboardHistoryContentSignature(const ClipboardHistoryItem& item);
