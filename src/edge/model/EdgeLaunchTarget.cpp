#include "edge/model/EdgeLaunchTarget.h"

#include "settings/RecordCoding.h"

using namespace JsonCoding;
using Kind = EdgeLaunchTarget::Kind;

namespace {
const char* valueKey(Kind kind)
{
    switch (kind) {
    case Kind::builtInPanel:
    case Kind::builtInAction: return "identifier";
    case Kind::plugin:
    case Kind::webPlugin: return "pluginID";
    case Kind::externalApplication: return "bundleID";
    case Kind::fileApplication: return "urlBookmark";
    case Kind::url: return "url";
    case Kind::shortcut: return "name";
    }
    return "identifier";
}
}  // namespace

Json EdgeLaunchTarget::toJson() const
{
    Json json{{"type", RecordCoding::text(kind)}};
    if (kind == Kind::fileApplication)
        json["urlBookmark"] = toBase64(urlBookmark);
    else
        json[valueKey(kind)] = value;
    if (kind == Kind::plugin && actionID) json["actionID"] = *actionID;
    return json;
}

std::optional<EdgeLaunchTarget> EdgeLaunchTarget::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        EdgeLaunchTarget t;
        t.kind = RecordCoding::requireEnum<Kind>(json, "type");
        if (t.kind == Kind::fileApplication) {
            const auto bytes = fromBase64(require<QString>(json, "urlBookmark"));
            if (!bytes) throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("urlBookmark"));
            t.urlBookmark = *bytes;
        } else {
            t.value = require<QString>(json, valueKey(t.kind));
        }
        if (t.kind == Kind::plugin) t.actionID = requireIfPresent<QString>(json, "actionID");
        return t;
    });
}
