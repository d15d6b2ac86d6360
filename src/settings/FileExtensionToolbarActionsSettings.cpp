#include "settings/FileExtensionToolbarActionsSettings.h"

#include <QSet>

#include "settings/OpenFileWithAppSettings.h"
#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

using namespace SettingsNormalizers;
using namespace JsonCoding;

Json FileExtensionToolbarActionRule::toJson() const
{
    return Json{{"fileExtensions", fileExtensions}, {"actionIDs", actionIDs}};
}

std::optional<FileExtensionToolbarActionRule> FileExtensionToolbarActionRule::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        requireObject(json);
        FileExtensionToolbarActionRule rule;
        if (const auto list = requireIfPresent<QStringList>(json, "fileExtensions"))
            rule.fileExtensions = normalizeFileExtensions(*list);
        else if (const auto single = requireIfPresent<QString>(json, "fileExtension"))
            rule.fileExtensions = normalizeFileExtensions({*single});
        rule.actionIDs = cleanStringList(requireIfPresent<QStringList>(json, "actionIDs").value_or(QStringList{}));
        return rule;
    });
}

QList<FileExtensionToolbarActionRule> normalizeFileExtensionToolbarActionRules(
    const QList<FileExtensionToolbarActionRule>& rules)
{
    QSet<QString> claimed;
    QList<FileExtensionToolbarActionRule> result;
    for (const auto& rule : rules) {
        const QStringList kept = claimFileExtensions(rule.fileExtensions, claimed);
        if (kept.isEmpty()) continue;
        result.append({kept, cleanStringList(rule.actionIDs)});
    }
    return result;
}

std::optional<FileExtensionToolbarActionRule> FileExtensionToolbarActionsSettings::matchingRule(
    const QUrl& fileURL) const
{
    for (const auto& rule : rules) {
        if (rule.fileExtensions.isEmpty() || rule.actionIDs.isEmpty()) continue;
        for (const QString& ext : rule.fileExtensions)
            if (fileURLMatchesExtension(fileURL, normalizeFileExtension(ext))) return rule;
    }
    return std::nullopt;
}

Json FileExtensionToolbarActionsSettings::toJson() const
{
    return Json{{"rules", RecordCoding::encodeList(rules)}};
}

std::optional<FileExtensionToolbarActionsSettings> FileExtensionToolbarActionsSettings::fromJson(const Json& json)
{
    return RecordCoding::attempt([&]() -> FileExtensionToolbarActionsSettings {
        const Json rules = require<Json>(json, "rules");
        const auto list = RecordCoding::decodeList<FileExtensionToolbarActionRule>(rules);
        if (!list) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("rules"));
        return {*list};
    });
}

std::optional<FileExtensionToolbarActionsSettings> FileExtensionToolbarActionsSettings::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<FileExtensionToolbarActionsSettings>(data);
}
