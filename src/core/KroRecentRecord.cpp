#include "core/KroRecentRecord.h"

#include "core/CoreCoding.h"
#include "core/UrlText.h"
#include "foundation/Uuid.h"

#include <QStringList>

namespace QuivyxCore {

std::optional<QString> KroRecentRecord::outputTextOf(const ActionOutput& output)
{
    switch (output.kind()) {
    case ActionInputKind::text: return output.textValue();
    case ActionInputKind::url: return UrlText::absoluteString(output.urlValue());
    case ActionInputKind::files: {
        QStringList parts;
        for (const auto& url : output.filesValue()) parts.append(UrlText::absoluteString(url));
        return parts.join(QLatin1Char('\n'));
    }
    case ActionInputKind::mixed: {
        QStringList parts;
        for (const auto& part : output.mixedValue()) {
            if (auto text = outputTextOf(part)) parts.append(*text);
        }
        if (parts.isEmpty()) return std::nullopt;
        return parts.join(QLatin1Char('\n'));
    }
    case ActionInputKind::image: return std::nullopt;
    }
    return std::nullopt;
}

KroRecentRecord KroRecentRecord::fromResult(const ActionResult& result, const QString& actionTitle,
                                            const QDateTime& createdAt)
{
    KroRecentRecord record;
    record.id = Uuid::make();
    record.actionIdentifier = result.provenance.actionIdentifier;
    record.actionTitle = actionTitle;
    record.outputText = outputTextOf(result.output);
    record.outputKind = result.output.kind();
    record.createdAt = createdAt;
    record.metadata = result.metadata;
    return record;
}

Json KroRecentRecord::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toUpper().toStdString();
    json["actionIdentifier"] = actionIdentifier.toStdString();
    json["actionTitle"] = actionTitle.toStdString();
    if (outputText) json["outputText"] = outputText->toStdString();
    json["outputKind"] = Coding::encodeEnum(outputKind);
    json["createdAt"] = JsonCoding::toReferenceSeconds(createdAt);
    json["metadata"] = Coding::toJson(metadata);
    return json;
}

KroRecentRecord KroRecentRecord::fromJson(const Json& json, const QString& path)
{
    using namespace Coding;
    KroRecentRecord record;
    const QString id = requiredString(json, "id", path);
    if (!Uuid::isValid(id))
        throwDataCorrupted(join(path, "id"), QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    record.id = id.toUpper();
    record.actionIdentifier = requiredString(json, "actionIdentifier", path);
    record.actionTitle = requiredString(json, "actionTitle", path);
    record.outputText = optionalString(json, "outputText", path);
    record.outputKind = decodeEnum<ActionInputKind>(required(json, "outputKind", path), join(path, "outputKind"));
    record.createdAt =
        JsonCoding::fromReferenceSeconds(number(required(json, "createdAt", path), join(path, "createdAt")));
    record.metadata = stringMap(required(json, "metadata", path), join(path, "metadata"));
    return record;
}

}  // namespace QuivyxCore
