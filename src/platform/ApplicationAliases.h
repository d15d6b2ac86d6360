#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The built-in per-application rules name applications by their macOS bundle identifier. Where
// the same application runs on Linux, its Linux identity (desktop-entry id or WM_CLASS class,
// compared case-insensitively) carries that identifier, so the rules apply to it too.
namespace ApplicationAliases {
std::optional<QString> bundleIdentifierFor(const QString& linuxIdentity);
// The Linux identities known for a bundle identifier (empty when it has none).
QStringList linuxIdentitiesFor(const QString& bundleIdentifier);
}  // namespace ApplicationAliases
