#include "plugins/model/PluginManifest.h"

#include "core/CoreCoding.h"

namespace PluginManifestCoding {

template <class T>
std::optional<QList<T>> optionalList(const Json& json, const char* key)
{
    using namespace QuivyxCore::Coding;
    if (const Json* v = optional(json, key))
        return decodeList<T>(*v, QString::fromLatin1(key),
                             [](const Json& e, const QString& p) { return T::fromJson(e, p); });
    return std::nullopt;
}

template <class T>
Json encodeList(const QList<T>& list)
{
    Json array = Json::array();
    for (const auto& item : list) array.push_back(item.toJson());
    return array;
}

// Exact names only; any other text is the decoder's invalid-value error.
template <StoredEnum E>
E decodeExact(const Json& json, const QString& path)
{
    const QString text = QuivyxCore::Coding::string(json, path);
    if (const auto value = fromString<E>(text)) return *value;
    QuivyxCore::Coding::throwDataCorrupted(path,
                                           QStringLiteral("Cannot initialize from invalid String value %1").arg(text));
}

}  // namespace PluginManifestCoding

Json RequiredShortcut::toJson() const
{
    Json json = Json::object();
    json["name"] = name.toStdString();
    if (icloudLink) json["icloudLink"] = icloudLink->toStdString();
    json["description"] = description.toStdString();
    return json;
}

RequiredShortcut RequiredShortcut::fromJson(const Json& json, const QString& path)
{
    using namespace QuivyxCore::Coding;
    RequiredShortcut shortcut;
    shortcut.name = requiredString(json, "name", path);
    shortcut.icloudLink = optionalString(json, "icloudLink", path);
    shortcut.description = requiredString(json, "description", path);
    return shortcut;
}

Json PluginUI::toJson() const
{
    Json json = Json::object();
    json["main"] = main.toStdString();
    return json;
}

PluginUI PluginUI::fromJson(const Json& json, const QString& path)
{
    return PluginUI{QuivyxCore::Coding::requiredString(json, "main", path)};
}

PluginExtensionKind PluginManifest::effectiveExtensionKind() const
{
    if (extensionKind) return *extensionKind;
    for (const PluginShareTarget& target : shareTargets.value_or(QList<PluginShareTarget>{})) {
        const auto kinds = target.supportedContentKinds();
        if (kinds.contains(PluginShareContentKind::file) || kinds.contains(PluginShareContentKind::image))
            return PluginExtensionKind::fileAction;
    }
    if (hasPermission(PluginPermission::localFileRead) || hasPermission(PluginPermission::localFileWrite))
        return PluginExtensionKind::fileAction;
    for (const PluginConfigurationItem& item : configuration.value_or(QList<PluginConfigurationItem>{})) {
        if (item.type == ConfigurationType::directory || item.type == ConfigurationType::fileExtensionAppRules)
            return PluginExtensionKind::fileAction;
    }
    return PluginExtensionKind::textAction;
}

std::optional<PluginAIConfiguration> PluginManifest::aiConfiguration(PluginAIUseCase useCase) const
{
    if (ai && ai->effectiveRole() == useCase) return ai;
    for (const PluginAction& action : actions) {
        if (action.ai && action.ai->effectiveRole() == useCase) return action.ai;
    }
    return std::nullopt;
}

bool PluginManifest::hasPermission(PluginPermission permission) const
{
    return permissions && permissions->contains(permission);
}

bool PluginManifest::isSafeIdentifier(const QString& identifier)
{
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String("..")) return false;
    return !identifier.contains(QLatin1Char('/')) && !identifier.contains(QLatin1Char(':')) &&
           !identifier.contains(QChar(0));
}

Json PluginManifest::toJson() const
{
    using PluginManifestCoding::encodeList;
    Json json = Json::object();
    json["identifier"] = identifier.toStdString();
    json["name"] = name.toJson();
    json["author"] = author.toStdString();
    json["description"] = description.toJson();
    json["version"] = version.toStdString();
    json["actions"] = encodeList(actions);
    if (permissions) {
        Json array = Json::array();
        for (const auto permission : *permissions) array.push_back(::toString(permission).toStdString());
        json["permissions"] = array;
    }
    if (configuration) json["configuration"] = encodeList(*configuration);
    if (requiredShortcuts) json["requiredShortcuts"] = encodeList(*requiredShortcuts);
    if (icon) json["icon"] = icon->toStdString();
    if (iconType) json["iconType"] = ::toString(*iconType).toStdString();
    if (iconLottieStillFrame) json["iconLottieStillFrame"] = iconLottieStillFrame->toJson();
    if (iconScale) json["iconScale"] = *iconScale;
    if (ui) json["ui"] = ui->toJson();
    if (extensionKind) json["extensionKind"] = ::toString(*extensionKind).toStdString();
    if (shareTargets) json["shareTargets"] = encodeList(*shareTargets);
    if (network) json["network"] = network->toJson();
    if (ai) json["ai"] = ai->toJson();
    return json;
}

PluginManifest PluginManifest::fromJson(const Json& json)
{
    using namespace QuivyxCore::Coding;
    using namespace PluginManifestCoding;
    using QuivyxCore::TranslatableString;
    const QString root;
    requireObject(json, root);
    PluginManifest m;
    m.identifier = requiredString(json, "identifier", root);
    m.name = TranslatableString::fromJson(required(json, "name", root), QStringLiteral("name"));
    m.author = requiredString(json, "author", root);
    m.description = TranslatableString::fromJson(required(json, "description", root), QStringLiteral("description"));
    m.version = requiredString(json, "version", root);
    m.actions = decodeList<PluginAction>(required(json, "actions", root), QStringLiteral("actions"),
                                         [](const Json& e, const QString& p) { return PluginAction::fromJson(e, p); });
    if (const Json* v = optional(json, "permissions"))
        m.permissions = decodeList<PluginPermission>(*v, QStringLiteral("permissions"), decodeExact<PluginPermission>);
    m.configuration = optionalList<PluginConfigurationItem>(json, "configuration");
    m.requiredShortcuts = optionalList<RequiredShortcut>(json, "requiredShortcuts");
    m.icon = optionalString(json, "icon", root);
    if (const Json* v = optional(json, "iconType"))
        m.iconType = decodeExact<PluginIconType>(*v, QStringLiteral("iconType"));
    if (const Json* v = optional(json, "iconLottieStillFrame"))
        m.iconLottieStillFrame = PluginLottieStillFrame::fromJsonOrThrow(*v);
    if (const Json* v = optional(json, "iconScale")) m.iconScale = number(*v, QStringLiteral("iconScale"));
    if (const Json* v = optional(json, "ui")) m.ui = PluginUI::fromJson(*v, QStringLiteral("ui"));
    if (const Json* v = optional(json, "extensionKind"))
        m.extensionKind = PluginExtensionKindText::decode(*v, QStringLiteral("extensionKind"));
    m.shareTargets = optionalList<PluginShareTarget>(json, "shareTargets");
    if (const Json* v = optional(json, "network"))
        m.network = PluginNetworkPolicy::fromJson(*v, QStringLiteral("network"));
    if (const Json* v = optional(json, "ai")) m.ai = PluginAIConfiguration::fromJson(*v, QStringLiteral("ai"));
    return m;
}

PluginManifest PluginManifest::fromJsonData(const QByteArray& data)
{
    return fromJson(JsonCoding::parseOrThrow(data));
}
