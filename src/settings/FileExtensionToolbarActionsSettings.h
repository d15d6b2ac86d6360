#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "foundation/Json.h"

// Toolbar actions offered for selected files with one of the extensions.
struct FileExtensionToolbarActionRule {
    QStringList fileExtensions;
    QStringList actionIDs;

    bool operator==(const FileExtensionToolbarActionRule&) const = default;

    Json toJson() const;
    static std::optional<FileExtensionToolbarActionRule> fromJson(const Json& json);
};

struct FileExtensionToolbarActionsSettings {
    QList<FileExtensionToolbarActionRule> rules;

    bool operator==(const FileExtensionToolbarActionsSettings&) const = default;

    // The first rule with extensions and actions that matches the file.
    std::optional<FileExtensionToolbarActionRule> matchingRule(const QUrl& fileURL) const;

    Json toJson() const;
    // "rules" is required and read as stored.
    static std::optional<FileExtensionToolbarActionsSettings> fromJson(const Json& json);
    static std::optional<FileExtensionToolbarActionsSettings> decode(const QByteArray& data);
};

QList<FileExtensionToolbarActionRule> normalizeFileExtensionToolbarActionRules(
    const QList<FileExtensionToolbarActionRule>& rules);

inline std::optional<FileExtensionToolbarActionRule> matchingFileExtensionToolbarActionRule(
    const QUrl& fileURL, const QList<FileExtensionToolbarActionRule>& rules)
{
    return FileExtensionToolbarActionsSettings{rules}.matchingRule(fileURL);
}
