#include "core/ActionDescriptor.h"

#include "core/CoreCoding.h"

#include <QHash>

namespace QuivyxCore {

Json ActionDescriptor::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["title"] = title.toStdString();
    json["summary"] = summary.toStdString();
    if (iconName) json["iconName"] = iconName->toStdString();
    json["supportedInputKinds"] = Coding::encodeEnumSet(supportedInputKinds);
    json["capabilities"] = Coding::encodeEnumSet(capabilities);
    return json;
}

ActionDescriptor ActionDescriptor::fromJson(const Json& json, const QString& path)
{
    using namespace Coding;
    ActionDescriptor d;
    d.id = requiredString(json, "id", path);
    d.title = requiredString(json, "title", path);
    d.summary = requiredString(json, "summary", path);
    d.iconName = optionalString(json, "iconName", path);
    d.supportedInputKinds =
        decodeEnumSet<ActionInputKind>(required(json, "supportedInputKinds", path), join(path, "supportedInputKinds"));
    d.capabilities = decodeEnumSet<ActionCapability>(required(json, "capabilities", path), join(path, "capabilities"));
    return d;
}

size_t qHash(const ActionDescriptor& d, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, d.id);
    seed = combine(seed, d.title);
    seed = combine(seed, d.summary);
    seed = combine(seed, d.iconName.has_value());
    seed = combine(seed, d.iconName.value_or(QString()));
    // std::set iterates in a fixed order, so the member order of the source does not matter.
    for (auto kind : d.supportedInputKinds) seed = combine(seed, toString(kind));
    seed = combine(seed, QStringLiteral("|"));
    for (auto capability : d.capabilities) seed = combine(seed, toString(capability));
    return seed;
}

}  // namespace QuivyxCore
