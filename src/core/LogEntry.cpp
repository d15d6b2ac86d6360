#include "core/LogEntry.h"

#include "core/CoreCoding.h"
#include "foundation/Uuid.h"

namespace QuivyxCore {

QString LogEntry::timeText() const
{
    return timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

OrderedJson LogEntry::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["timestamp"] = JsonCoding::toReferenceSeconds(timestamp);
    json["level"] = toString(level).toStdString();
    json["category"] = category.toStdString();
    json["message"] = message.toStdString();
    if (sourceApp) json["sourceApp"] = sourceApp->toStdString();
    json["function"] = function.toStdString();
    json["file"] = file.toStdString();
    json["line"] = line;
    if (operationID) json["operationID"] = operationID->toStdString();
    json["isUserVisible"] = isUserVisible;
    return json;
}

LogEntry LogEntry::fromJson(const Json& json, const QString& path)
{
    using namespace Coding;
    LogEntry entry;
    entry.id = Uuid::make();
    entry.timestamp =
        JsonCoding::fromReferenceSeconds(number(required(json, "timestamp", path), join(path, "timestamp")));
    entry.level = decodeEnum<LogLevel>(required(json, "level", path), join(path, "level"));
    entry.category = requiredString(json, "category", path);
    entry.message = requiredString(json, "message", path);
    entry.sourceApp = optionalString(json, "sourceApp", path);
    entry.function = requiredString(json, "function", path);
    entry.file = requiredString(json, "file", path);
    entry.line = integer(required(json, "line", path), join(path, "line"));
    entry.operationID = optionalString(json, "operationID", path);
    entry.isUserVisible = boolean(required(json, "isUserVisible", path), join(path, "isUserVisible"));
    return entry;
}

}  // namespace QuivyxCore
