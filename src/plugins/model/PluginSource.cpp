#include "plugins/model/PluginSource.h"

#include "foundation/Uuid.h"
#include "settings/RecordCoding.h"

using namespace JsonCoding;

Json PluginSource::toJson() const
{
    return Json{{"id", id}, {"name", name}, {"url", url}, {"isEnabled", isEnabled}};
}

std::optional<PluginSource> PluginSource::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        const QString identifier = require<QString>(json, "id");
        if (!Uuid::isValid(identifier))
            throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("id"));
        return PluginSource{identifier.toUpper(), require<QString>(json, "name"), require<QString>(json, "url"),
                            require<bool>(json, "isEnabled")};
    });
}
