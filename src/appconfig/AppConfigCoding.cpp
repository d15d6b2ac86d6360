#include "appconfig/AppConfigCoding.h"

namespace AppConfigCoding {

void throwCorrupted(const char* key, const QString& detail)
{
    throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("%1: %2").arg(QString::fromLatin1(key), detail));
}

ShortcutRecord requireShortcut(const Json& value, const char* key)
{
    if (!value.is_object()) JsonCoding::throwTypeMismatch(key, "ShortcutRecord");
    const auto record = ShortcutRecord::fromJson(value);
    if (!record) throwCorrupted(key, QStringLiteral("The shortcut could not be decoded."));
    return *record;
}

void read(const Json& obj, const char* key, std::optional<ShortcutRecord>& out)
{
    JsonCoding::requireObject(obj);
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        out.reset();
        return;
    }
    out = requireShortcut(*it, key);
}

void read(const Json& obj, const char* key, std::optional<ToolbarTriggerKey>& out)
{
    const auto text = JsonCoding::requireIfPresent<QString>(obj, key);
    if (!text) {
        out.reset();
        return;
    }
    const auto value = ToolbarTriggerKeys::fromString(*text);
    if (!value)
        throwCorrupted(key,
                       QStringLiteral("Cannot initialize ToolbarTriggerKey from invalid String value %1").arg(*text));
    out = value;
}

}  // namespace AppConfigCoding
