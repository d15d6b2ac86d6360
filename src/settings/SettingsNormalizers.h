#pragma once

#include <QString>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

// Pure, idempotent clean-up of settings values before they are stored and after they are read.
namespace SettingsNormalizers {

// Trims the platform's white space and line breaks (Unicode white space) from both ends.
QString trimmed(const QString& text);

// One file extension: trimmed, lower case, leading dots removed; empty when it is empty or
// contains "/", ":" or "\".
QString normalizeFileExtension(const QString& text);
// Each entry normalised, invalid ones dropped, repeats dropped (first wins).
QStringList normalizeFileExtensions(const QStringList& list);
// The normalised extensions that no earlier rule claimed, now claimed: one extension, one rule.
QStringList claimFileExtensions(const QStringList& list, QSet<QString>& claimed);
// Typed text split at ",", ";", blank, line feed and tab; each piece normalised on its own.
QStringList parseFileExtensionList(const QString& text);
// Entries trimmed, blank ones dropped, repeats dropped (first wins).
QStringList cleanStringList(const QStringList& list);
std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text);
// Absent, non-finite → absent; ≤ 0.5 → 0.5; else min(2, x) rounded to two decimals; ≈1 → absent.
std::optional<double> normalizeIconScale(std::optional<double> scale);

// Whether a file URL names an application bundle (a ".app" folder whose bundle information says
// "APPL", or a desktop entry of type Application).
bool isApplicationBundle(const QUrl& url);

// Case-insensitive, numeric, locale-aware comparison of names (negative, 0, positive).
int localizedStandardCompare(const QString& a, const QString& b);
// Case-insensitive locale-aware comparison without numeric digit runs.
int localizedCaseInsensitiveCompare(const QString& a, const QString& b);

}  // namespace SettingsNormalizers
