#include "actions/model/ActionSection.h"

#include "settings/RecordCoding.h"

using namespace JsonCoding;

Json ActionPreference::toJson() const
{
    return Json{{"id", id}, {"isEnabled", isEnabled}, {"isToolbarVisible", isToolbarVisible}};
}

std::optional<ActionPreference> ActionPreference::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        return ActionPreference{require<QString>(json, "id"), require<bool>(json, "isEnabled"),
                                requireIfPresent<bool>(json, "isToolbarVisible").value_or(true)};
    });
}

Json ActionSection::toJson() const
{
    return Json{{"title", title}, {"actions", RecordCoding::encodeList(actions)}};
}

std::optional<ActionSection> ActionSection::fromJson(const Json& json)
{
    return RecordCoding::attempt([&]() -> ActionSection {
        const QString title = require<QString>(json, "title");
        const auto actions = RecordCoding::decodeList<ActionPreference>(require<Json>(json, "actions"));
        if (!actions) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("actions"));
        return {title, *actions};
    });
}
