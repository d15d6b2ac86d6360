#pragma once

#include <optional>

#include "foundation/Json.h"
#include "settings/RecordCoding.h"
#include "settings/ShortcutRecord.h"
#include "settings/ToolbarTriggerKey.h"

// Strict keyed coding of the optional fields of the per-application records: absent or null
// reads as unset, a wrong type or an unknown case throws DecodingError; unset fields are not written.
namespace AppConfigCoding {

[[noreturn]] void throwCorrupted(const char* key, const QString& detail);

inline void read(const Json& obj, const char* key, std::optional<bool>& out)
{
    out = JsonCoding::requireIfPresent<bool>(obj, key);
}
inline void read(const Json& obj, const char* key, std::optional<double>& out)
{
    out = JsonCoding::requireIfPresent<double>(obj, key);
}
inline void read(const Json& obj, const char* key, std::optional<QString>& out)
{
    out = JsonCoding::requireIfPresent<QString>(obj, key);
}
void read(const Json& obj, const char* key, std::optional<ShortcutRecord>& out);
void read(const Json& obj, const char* key, std::optional<ToolbarTriggerKey>& out);
template <StoredEnum E>
void read(const Json& obj, const char* key, std::optional<E>& out)
{
    out = RecordCoding::enumIfPresent<E>(obj, key);
}

inline void write(Json& obj, const char* key, const std::optional<bool>& v)
{
    if (v) obj[key] = *v;
}
inline void write(Json& obj, const char* key, const std::optional<double>& v)
{
    if (v) obj[key] = *v;
}
inline void write(Json& obj, const char* key, const std::optional<QString>& v)
{
    if (v) obj[key] = *v;
}
inline void write(Json& obj, const char* key, const std::optional<ShortcutRecord>& v)
{
    if (v) obj[key] = v->toJson();
}
inline void write(Json& obj, const char* key, const std::optional<ToolbarTriggerKey>& v)
{
    if (v) obj[key] = ToolbarTriggerKeys::toString(*v);
}
template <StoredEnum E>
void write(Json& obj, const char* key, const std::optional<E>& v)
{
    if (v) obj[key] = toString(*v);
}

// A shortcut value that must decode (used for required and list members).
ShortcutRecord requireShortcut(const Json& value, const char* key);

}  // namespace AppConfigCoding
