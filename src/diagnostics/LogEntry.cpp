#include "diagnostics/LogEntry.h"

#include "foundation/Uuid.h"

namespace {
// The date travels as ISO 8601 text in UTC with milliseconds.
QString encodeDate(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> decodeDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QString> requiredString(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Missing or null gives absent; any other non-string fails.
bool optionalString(const Json& json, const char* key, std::optional<QString>& out)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string()) return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}
}  // namespace

OrderedJson LogEntry::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["timestamp"] = encodeDate(timestamp).toStdString();
    json["level"] = toString(level).toStdString();
    json["category"] = category.toStdString();
    json["message"] = message.toStdString();
    if (sourceApp) json["sourceApp"] = sourceApp->toStdString();
    if (sourceAppBundleID) json["sourceAppBundleID"] = sourceAppBundleID->toStdString();
    json["function"] = function.toStdString();
    json["file"] = file.toStdString();
    json["line"] = line;
    if (operationID) json["operationID"] = operationID->toStdString();
    if (diagnosticSessionID) json["diagnosticSessionID"] = diagnosticSessionID->toStdString();
    json["isUserVisible"] = isUserVisible;
    return json;
}

std::optional<LogEntry> LogEntry::fromJson(const Json& json)
{
    if (!json.is_object()) return std::nullopt;
    LogEntry entry;
    auto timestampText = requiredString(json, "timestamp");
    if (!timestampText) return std::nullopt;
    auto timestamp = decodeDate(*timestampText);
    if (!timestamp) return std::nullopt;
    entry.timestamp = *timestamp;
    auto levelText = requiredString(json, "level");
    if (!levelText) return std::nullopt;
    auto level = logLevelFromString(*levelText);
    if (!level) return std::nullopt;
    entry.level = *level;
    auto category = requiredString(json, "category");
    auto message = requiredString(json, "message");
    auto function = requiredString(json, "function");
    auto file = requiredString(json, "file");
    if (!category || !message || !function || !file) return std::nullopt;
    entry.category = *category;
    entry.message = *message;
    entry.function = *function;
    entry.file = *file;
    auto lineIt = json.find("line");
    if (lineIt == json.end() || !lineIt->is_number_integer()) return std::nullopt;
    entry.line = lineIt->get<qint64>();
    auto visibleIt = json.find("isUserVisible");
    if (visibleIt == json.end() || !visibleIt->is_boolean()) return std::nullopt;
    entry.isUserVisible = visibleIt->get<bool>();
    if (!optionalString(json, "sourceApp", entry.sourceApp)) return std::nullopt;
    if (!optionalString(json, "sourceAppBundleID", entry.sourceAppBundleID)) return std::nullopt;
    if (!optionalString(json, "operationID", entry.operationID)) return std::nullopt;
    if (!optionalString(json, "diagnosticSessionID", entry.diagnosticSessionID)) return std::nullopt;
    if (entry.diagnosticSessionID && !Uuid::isValid(*entry.diagnosticSessionID)) return std::nullopt;
    if (entry.diagnosticSessionID) *entry.diagnosticSessionID = entry.diagnosticSessionID->toUpper();
    entry.id = Uuid::make();
    return entry;
}
