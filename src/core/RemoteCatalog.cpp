#include "core/RemoteCatalog.h"

#include "core/CoreCoding.h"

#include <QHash>

namespace QuivyxCore {

using namespace Coding;

Json RemoteCategory::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["title"] = title.toJson();
    json["icon"] = icon.toStdString();
    return json;
}

RemoteCategory RemoteCategory::fromJson(const Json& json, const QString& path)
{
    RemoteCategory category;
    category.id = requiredString(json, "id", path);
    category.title = TranslatableString::fromJson(required(json, "title", path), join(path, "title"));
    category.icon = requiredString(json, "icon", path);
    return category;
}

size_t qHash(const RemoteCategory& c, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, c.id);
    seed = combine(seed, qHash(c.title));
    return combine(seed, c.icon);
}

Json RemotePlugin::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toJson();
    json["description"] = description.toJson();
    json["icon"] = icon.toStdString();
    json["version"] = version.toStdString();
    json["type"] = type.toStdString();
    json["author"] = author.toStdString();
    json["downloadUrl"] = downloadUrl.toStdString();
    json["categoryId"] = categoryId.toStdString();
    if (authorUrl) json["authorUrl"] = authorUrl->toStdString();
    if (requiredHost) json["requiredHost"] = requiredHost->toStdString();
    return json;
}

RemotePlugin RemotePlugin::fromJson(const Json& json, const QString& path)
{
    RemotePlugin p;
    p.id = requiredString(json, "id", path);
    p.name = TranslatableString::fromJson(required(json, "name", path), join(path, "name"));
    p.description = TranslatableString::fromJson(required(json, "description", path), join(path, "description"));
    p.icon = requiredString(json, "icon", path);
    p.version = requiredString(json, "version", path);
    p.type = requiredString(json, "type", path);
    p.author = requiredString(json, "author", path);
    p.downloadUrl = requiredString(json, "downloadUrl", path);
    p.categoryId = requiredString(json, "categoryId", path);
    p.authorUrl = optionalString(json, "authorUrl", path);
    p.requiredHost = optionalString(json, "requiredHost", path);
    return p;
}

size_t qHash(const RemotePlugin& p, size_t seed)
{
    QtPrivate::QHashCombine combine;
    for (const QString* text : {&p.id, &p.icon, &p.version, &p.type, &p.author, &p.downloadUrl, &p.categoryId})
        seed = combine(seed, *text);
    seed = combine(seed, qHash(p.name));
    seed = combine(seed, qHash(p.description));
    for (const auto* optional : {&p.authorUrl, &p.requiredHost}) {
        seed = combine(seed, optional->has_value());
        if (*optional) seed = combine(seed, **optional);
    }
    return seed;
}

Json RemoteCatalog::toJson() const
{
    Json json = Json::object();
    json["generatedAt"] = generatedAt.toStdString();
    Json categoryArray = Json::array();
    for (const auto& c : categories) categoryArray.push_back(c.toJson());
    json["categories"] = categoryArray;
    Json pluginArray = Json::array();
    for (const auto& p : plugins) pluginArray.push_back(p.toJson());
    json["plugins"] = pluginArray;
    return json;
}

RemoteCatalog RemoteCatalog::fromJson(const Json& json, const QString& path)
{
    RemoteCatalog catalog;
    catalog.generatedAt = requiredString(json, "generatedAt", path);
    catalog.categories =
        decodeList<RemoteCategory>(required(json, "categories", path), join(path, "categories"),
                                   [](const Json& e, const QString& p) { return RemoteCategory::fromJson(e, p); });
    catalog.plugins =
        decodeList<RemotePlugin>(required(json, "plugins", path), join(path, "plugins"),
                                 [](const Json& e, const QString& p) { return RemotePlugin::fromJson(e, p); });
    return catalog;
}

RemoteCatalog RemoteCatalog::fromJsonData(const QByteArray& data)
{
    return fromJson(JsonCoding::parseOrThrow(data));
}

}  // namespace QuivyxCore
