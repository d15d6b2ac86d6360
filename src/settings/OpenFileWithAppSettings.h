#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "foundation/Json.h"

// Files with one of the extensions open with the application (absent until one is chosen).
struct OpenFileWithAppRule {
    QStringList fileExtensions;
    std::optional<QString> appBundleID;

    bool operator==(const OpenFileWithAppRule&) const = default;

    Json toJson() const;
    // "fileExtensions" (even when empty) wins over the older "fileExtension"; the extensions are
    // normalised and the application trimmed.
    static std::optional<OpenFileWithAppRule> fromJson(const Json& json);
};

struct OpenFileWithAppSettings {
    QList<OpenFileWithAppRule> rules;

    bool operator==(const OpenFileWithAppSettings&) const = default;

    // The first rule with an application whose extension matches the file (path extension,
    // a multi-part name suffix, or "app" for an application bundle).
    std::optional<OpenFileWithAppRule> rule(const QUrl& fileURL) const;

    Json toJson() const;
    // "rules" (normalised), else the older single-rule form at the top level.
    static std::optional<OpenFileWithAppSettings> fromJson(const Json& json);
    static std::optional<OpenFileWithAppSettings> decode(const QByteArray& data);
};

// An extension belongs to the first rule that names it; rules left without one are dropped.
QList<OpenFileWithAppRule> normalizeOpenFileWithAppRules(const QList<OpenFileWithAppRule>& rules);

// Whether a file URL matches a normalised extension by its path extension, its name suffix or,
// for "app", by being an application bundle.
bool fileURLMatchesExtension(const QUrl& fileURL, const QString& normalizedExtension);

inline std::optional<OpenFileWithAppRule> matchingOpenFileWithAppRule(const QUrl& fileURL,
                                                                      const QList<OpenFileWithAppRule>& rules)
{
    return OpenFileWithAppSettings{rules}.rule(fileURL);
}
