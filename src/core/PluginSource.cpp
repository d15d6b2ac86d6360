#include "core/PluginSource.h"

#include "core/CoreCoding.h"
#include "foundation/Localization.h"
#include "foundation/Uuid.h"

// The official catalog's address is a build setting.
#ifndef QUIVYX_OFFICIAL_CATALOG_URL
#define QUIVYX_OFFICIAL_CATALOG_URL "https://plugins.quivyx.app/webPlugins.beta.json"
#endif

namespace QuivyxCore {

const PluginSource& PluginSource::official()
{
    static const PluginSource source{
        QStringLiteral("00000000-0000-0000-0000-000000000000"),
        localized("Quivyx Official"),
        QUrl(QStringLiteral(QUIVYX_OFFICIAL_CATALOG_URL)),
        true,
    };
    return source;
}

Json PluginSource::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["url"] = QString::fromUtf8(url.toEncoded()).toStdString();
    json["isEnabled"] = isEnabled;
    return json;
}

PluginSource PluginSource::fromJson(const Json& json, const QString& path)
{
    using namespace Coding;
    PluginSource source;
    const QString id = requiredString(json, "id", path);
    if (!Uuid::isValid(id))
        throwDataCorrupted(join(path, "id"), QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    source.id = id.toUpper();
    source.name = requiredString(json, "name", path);
    const QString urlText = requiredString(json, "url", path);
    const QUrl url(urlText, QUrl::StrictMode);
    if (urlText.isEmpty() || !url.isValid())
        throwDataCorrupted(join(path, "url"), QStringLiteral("Invalid URL string."));
    source.url = url;
    source.isEnabled = boolean(required(json, "isEnabled", path), join(path, "isEnabled"));
    return source;
}

}  // namespace QuivyxCore
