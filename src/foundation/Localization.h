#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Texts shown to the user. A structured key ("Pref_…", "AIBubble_…") maps to its English text
// through the English table; an English text stands for itself. Either way the English text then
// passes through the words table (Localization::linuxWording). A translation installed through
// Qt's translators (context "Quivyx", source text = the key) wins over both.
QString localized(const char* keyOrEnglish);
QString localized(const QString& keyOrEnglish);
// localized() with %1, %2 … filled in order.
QString localizedFormat(const char* keyOrEnglish, const QStringList& args);

namespace Localization {
// Each folder adds its keys' English texts once at start-up (and in its tests); a later entry for
// the same key replaces the earlier one.
void addEnglish(const std::vector<std::pair<const char*, const char*>>& table);
// The English text of a key; a null QString when the key is unknown.
QString english(const QString& key);
// An English text as the source words it, with each macOS place that has a Linux counterpart
// renamed through the one words table: "Open System Settings" → "Open Settings", "this Mac" →
// "this computer", "iCloud Checkup" (our own sync) → "Cloud Checkup", "Control+" → "Super+" … For texts shown
// without localized() (stored labels, display names).
QString linuxWording(const QString& text);
// The language the user interface uses now ("en", "de", "zh-Hans" …), from the installed locale.
QString currentLanguage();
}  // namespace Localization
