#include "plugins/model/PluginShareTarget.h"

#include "core/CoreCoding.h"
#include "plugins/model/PluginEnumToken.h"

#include <QHash>

namespace PluginShareTargetCoding {

PluginShareTargetKind decodeKind(const Json& json, const QString& path)
{
    using K = PluginShareTargetKind;
    static const QHash<QString, K> spellings{{QStringLiteral("system"), K::systemPicker},
                                             {QStringLiteral("systempicker"), K::systemPicker},
                                             {QStringLiteral("sharingservice"), K::systemPicker},
                                             {QStringLiteral("sharingservices"), K::systemPicker},
                                             {QStringLiteral("airdrop"), K::airDrop},
                                             {QStringLiteral("url"), K::urlScheme},
                                             {QStringLiteral("urlscheme"), K::urlScheme},
                                             {QStringLiteral("deeplink"), K::urlScheme},
                                             {QStringLiteral("app"), K::openWithApp},
                                             {QStringLiteral("application"), K::openWithApp},
                                             {QStringLiteral("openwithapp"), K::openWithApp}};
    const QString written = QuivyxCore::Coding::string(json, path);
    const auto it = spellings.constFind(normalizedEnumToken(written));
    if (it != spellings.constEnd()) return it.value();
    throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported share target kind: ") + written);
}

PluginShareContentKind decodeContent(const Json& json, const QString& path)
{
    using K = PluginShareContentKind;
    static const QHash<QString, K> spellings{{QStringLiteral("text"), K::text},    {QStringLiteral("url"), K::url},
                                             {QStringLiteral("link"), K::url},     {QStringLiteral("file"), K::file},
                                             {QStringLiteral("files"), K::file},   {QStringLiteral("image"), K::image},
                                             {QStringLiteral("images"), K::image}, {QStringLiteral("photo"), K::image},
                                             {QStringLiteral("photos"), K::image}};
    const QString written = QuivyxCore::Coding::string(json, path);
    const auto it = spellings.constFind(normalizedEnumToken(written));
    if (it != spellings.constEnd()) return it.value();
    throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported share content kind: ") + written);
}

}  // namespace PluginShareTargetCoding

QSet<PluginShareContentKind> PluginShareTarget::supportedContentKinds() const
{
    if (!supportedContent.isEmpty())
        return QSet<PluginShareContentKind>(supportedContent.begin(), supportedContent.end());
    using K = PluginShareContentKind;
    switch (kind) {
    case PluginShareTargetKind::systemPicker: return {K::text, K::url, K::file, K::image};
    case PluginShareTargetKind::airDrop: return {K::url, K::file, K::image};
    case PluginShareTargetKind::urlScheme: return {K::text, K::url};
    case PluginShareTargetKind::openWithApp: return {K::file, K::image};
    }
    return {};
}

PluginShareTarget PluginShareTarget::systemDefault()
{
    PluginShareTarget target;
    target.id = QStringLiteral("system");
    target.name = QuivyxCore::TranslatableString(QStringLiteral("Share"));
    target.icon = QStringLiteral("square.and.arrow.up");
    target.description =
        QuivyxCore::TranslatableString(QStringLiteral("Share selected content with macOS sharing services"));
    target.kind = PluginShareTargetKind::systemPicker;
    using K = PluginShareContentKind;
    target.supportedContent = {K::text, K::url, K::file, K::image};
    return target;
}

Json PluginShareTarget::toJson() const
{
    using QuivyxCore::Coding::toJson;
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toJson();
    if (icon) json["icon"] = icon->toStdString();
    if (description) json["description"] = description->toJson();
    json["kind"] = ::toString(kind).toStdString();
    if (!supportedContent.isEmpty()) {
        Json array = Json::array();
        for (const auto content : supportedContent) array.push_back(::toString(content).toStdString());
        json["supportedContent"] = array;
    }
    if (supportedFileExtensions) json["supportedFileExtensions"] = toJson(*supportedFileExtensions);
    if (urlTemplate) json["urlTemplate"] = urlTemplate->toStdString();
    if (webFallback) json["webFallback"] = webFallback->toStdString();
    if (bundleIdentifiers) json["bundleIdentifiers"] = toJson(*bundleIdentifiers);
    if (extensionKind) json["extensionKind"] = ::toString(*extensionKind).toStdString();
    return json;
}

PluginShareTarget PluginShareTarget::fromJson(const Json& json, const QString& path)
{
    using namespace QuivyxCore::Coding;
    using QuivyxCore::TranslatableString;
    PluginShareTarget target;
    target.id = requiredString(json, "id", path);
    target.name = TranslatableString::fromJson(required(json, "name", path), join(path, "name"));
    target.icon = optionalString(json, "icon", path);
    if (const Json* v = optional(json, "description"))
        target.description = TranslatableString::fromJson(*v, join(path, "description"));
    target.kind = PluginShareTargetCoding::decodeKind(required(json, "kind", path), join(path, "kind"));
    if (const Json* v = optional(json, "supportedContent"))
        target.supportedContent = decodeList<PluginShareContentKind>(*v, join(path, "supportedContent"),
                                                                     PluginShareTargetCoding::decodeContent);
    if (const Json* v = optional(json, "supportedFileExtensions"))
        target.supportedFileExtensions = stringArray(*v, join(path, "supportedFileExtensions"));
    target.urlTemplate = optionalString(json, "urlTemplate", path);
    target.webFallback = optionalString(json, "webFallback", path);
    if (const Json* v = optional(json, "bundleIdentifiers"))
        target.bundleIdentifiers = stringArray(*v, join(path, "bundleIdentifiers"));
    if (const Json* v = optional(json, "extensionKind"))
        target.extensionKind = PluginExtensionKindText::decode(*v, join(path, "extensionKind"));
    return target;
}
