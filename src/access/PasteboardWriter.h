#pragma once

#include <QString>

#include <optional>

// Delivers results into the application the user works in: writes the pasteboard (marked as the
// system's own), brings the previous application back and presses its Edit > Paste 0.2 s later,
// with Command-V only when the press was not performed. In basic mode the text stays on the
// pasteboard and a notice says so; so it does where the focused window is a terminal or cannot be
// identified, which gets neither the press nor the chord.
namespace PasteboardWriter {
inline constexpr double pasteDelay = 0.2;
inline constexpr double cutSuppressionSeconds = 0.45;
inline const QString cutSuppressionReason = QStringLiteral("selfInitiatedCutAction");

void pasteTextIntoActiveApp(const QString& text, const std::optional<QString>& sourceBundleIdentifier = std::nullopt);
void pasteIntoFrontmostApp();
void reactivatePreviousApplication(const std::optional<QString>& bundleIdentifier);
void cutTextInActiveApp(const QString& text);
}  // namespace PasteboardWriter
