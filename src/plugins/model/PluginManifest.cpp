#include "plugins/model/PluginManifest.h"

#include "plugins/model/PluginManifestCoding.h"

namespace PluginManifestCoding {

template <class T>
std::optional<QList<T>> optionalList(const Json& json, const char* key)
{
    using namespace ManifestCoding;
    if (const Json* v = optional(json, key))
        return decodeList<T>(*v, ManifestCoding::Path{QString::fromLatin1(key)},
                             [](const Json& e, const QStringList& p) { return T::fromJson(e, p); });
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
E decodeExact(const Json& json, const QStringList& path)
{
    const QString text = ManifestCoding::string(json, path);
    if (const auto value = fromString<E>(text)) return *value;
    ManifestCoding::throwDataCorrupted(path,
                                       QStringLiteral("Cannot initialize from invalid String value %1").arg(text));
}

PluginNetworkPolicy decodeNetwork(const Json& json, const ManifestCoding::Path& path)
{
    using namespace ManifestCoding;
    requireObject(json, path);
    PluginNetworkPolicy policy;
    if (const Json* v = optional(json, "domains"))
        policy.domains =
            decodeList<PluginNetworkDomainDeclaration>(*v, join(path, "domains"), [](const Json& e, const Path& p) {
                PluginNetworkDomainDeclaration declaration;
                declaration.host = requiredString(e, "host", p);
                declaration.purpose = optionalTranslatable(e, "purpose", p);
                declaration.data = optionalStringArray(e, "data", p);
                declaration.usesCredential = optionalString(e, "usesCredential", p);
                return declaration;
            });
    return policy;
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

RequiredShortcut RequiredShortcut::fromJson(const Json& json, const QStringList& path)
{
    using namespace ManifestCoding;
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

PluginUI PluginUI::fromJson(const Json& json, const QStringList& path)
{
    return PluginUI{ManifestCoding::requiredString(json, "main", path)};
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
    if (identifier.isEmpty()) return false;
    for (const QString& label : identifier.split(QLatin1Char('.'))) {
        if (label.isEmpty()) return false;
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                                 u == '-' || u == '_';
            if (!allowed) return false;
        }
    }
    return true;
}

bool PluginManifest::isLoadableIdentifier(const QString& identifier)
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
    using namespace ManifestCoding;
    using namespace PluginManifestCoding;
    const Path root;
    requireObject(json, root);
    PluginManifest m;
    m.identifier = requiredString(json, "identifier", root);
    m.name = translatable(required(json, "name", root), Path{"name"});
    m.author = requiredString(json, "author", root);
    m.description = translatable(required(json, "description", root), Path{"description"});
    m.version = requiredString(json, "version", root);
    m.actions = decodeList<PluginAction>(required(json, "actions", root), Path{"actions"},
                                         [](const Json& e, const Path& p) { return PluginAction::fromJson(e, p); });
    if (const Json* v = optional(json, "permissions"))
        m.permissions = decodeList<PluginPermission>(*v, Path{"permissions"}, decodeExact<PluginPermission>);
    m.configuration = optionalList<PluginConfigurationItem>(json, "configuration");
    m.requiredShortcuts = optionalList<RequiredShortcut>(json, "requiredShortcuts");
    m.icon = optionalString(json, "icon", root);
    if (const Json* v = optional(json, "iconType")) m.iconType = decodeExact<PluginIconType>(*v, Path{"iconType"});
    if (const Json* v = optional(json, "iconLottieStillFrame")) {
        try {
            m.iconLottieStillFrame = PluginLottieStillFrame::fromJsonOrThrow(*v);
        } catch (const DecodingError& error) {
            throwDataCorrupted(Path{"iconLottieStillFrame"}, error.description);
        }
    }
    if (const Json* v = optional(json, "iconScale")) m.iconScale = number(*v, Path{"iconScale"});
    if (const Json* v = optional(json, "ui")) m.ui = PluginUI::fromJson(*v, Path{"ui"});
    if (const Json* v = optional(json, "extensionKind"))
        m.extensionKind = PluginExtensionKindText::decode(*v, Path{"extensionKind"});
    m.shareTargets = optionalList<PluginShareTarget>(json, "shareTargets");
    if (const Json* v = optional(json, "network")) m.network = decodeNetwork(*v, Path{"network"});
    if (const Json* v = optional(json, "ai")) m.ai = PluginAIConfiguration::fromJson(*v, Path{"ai"});
    return m;
}

PluginManifest PluginManifest::fromJsonData(const QByteArray& data)
{
    return fromJson(JsonCoding::parseOrThrow(data));
}
