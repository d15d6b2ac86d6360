#include "core/PluginManifest.h"

#include "core/CoreCoding.h"

#include <QHash>

namespace QuivyxCore {

using namespace Coding;

namespace {
void putOptional(Json& json, const char* key, const std::optional<QString>& value)
{
    if (value) json[key] = value->toStdString();
}

template <class T>
std::optional<T> optionalRecord(const Json& json, const char* key, const QString& path)
{
    if (const Json* v = optional(json, key)) return T::fromJson(*v, join(path, key));
    return std::nullopt;
}

template <class T>
std::optional<QList<T>> optionalList(const Json& json, const char* key, const QString& path)
{
    if (const Json* v = optional(json, key))
        return decodeList<T>(*v, join(path, key), [](const Json& e, const QString& p) { return T::fromJson(e, p); });
    return std::nullopt;
}

template <class T>
Json encodeList(const QList<T>& list)
{
    Json array = Json::array();
    for (const auto& item : list) array.push_back(item.toJson());
    return array;
}
}  // namespace

Json ActionRules::toJson() const
{
    Json json = Json::object();
    putOptional(json, "regex", regex);
    return json;
}

ActionRules ActionRules::fromJson(const Json& json, const QString& path)
{
    requireObject(json, path);
    return ActionRules{optionalString(json, "regex", path)};
}

Json RequiredShortcut::toJson() const
{
    Json json = Json::object();
    json["name"] = name.toStdString();
    putOptional(json, "icloudLink", icloudLink);
    json["description"] = description.toStdString();
    return json;
}

RequiredShortcut RequiredShortcut::fromJson(const Json& json, const QString& path)
{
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
    return PluginUI{requiredString(json, "main", path)};
}

Json PluginNetworkDomainDeclaration::toJson() const
{
    Json json = Json::object();
    json["host"] = host.toStdString();
    if (purpose) json["purpose"] = purpose->toJson();
    if (data) json["data"] = Coding::toJson(*data);
    putOptional(json, "usesCredential", usesCredential);
    return json;
}

PluginNetworkDomainDeclaration PluginNetworkDomainDeclaration::fromJson(const Json& json, const QString& path)
{
    PluginNetworkDomainDeclaration declaration;
    declaration.host = requiredString(json, "host", path);
    if (const Json* v = optional(json, "purpose"))
        declaration.purpose = TranslatableString::fromJson(*v, join(path, "purpose"));
    if (const Json* v = optional(json, "data")) declaration.data = stringArray(*v, join(path, "data"));
    declaration.usesCredential = optionalString(json, "usesCredential", path);
    return declaration;
}

size_t qHash(const PluginNetworkDomainDeclaration& d, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, d.host);
    seed = combine(seed, d.purpose.has_value());
    if (d.purpose) seed = combine(seed, qHash(*d.purpose));
    seed = combine(seed, d.data.has_value());
    if (d.data) seed = combine(seed, qHashRange(d.data->begin(), d.data->end()));
    seed = combine(seed, d.usesCredential.has_value());
    if (d.usesCredential) seed = combine(seed, *d.usesCredential);
    return seed;
}

Json PluginNetworkPolicy::toJson() const
{
    Json json = Json::object();
    if (domains) json["domains"] = encodeList(*domains);
    return json;
}

PluginNetworkPolicy PluginNetworkPolicy::fromJson(const Json& json, const QString& path)
{
    requireObject(json, path);
    return PluginNetworkPolicy{optionalList<PluginNetworkDomainDeclaration>(json, "domains", path)};
}

size_t qHash(const PluginNetworkPolicy& policy, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, policy.domains.has_value());
    if (policy.domains) {
        for (const auto& d : *policy.domains) seed = combine(seed, qHash(d));
    }
    return seed;
}

std::optional<PluginAIConfiguration> PluginAction::resolvedAIConfiguration(const PluginManifest& manifest) const
{
    if (ai) return ai;
    return manifest.ai;
}

Json PluginAction::toJson() const
{
    Json json = Json::object();
    json["title"] = title.toJson();
    putOptional(json, "icon", icon);
    if (description) json["description"] = description->toJson();
    putOptional(json, "script", script);
    putOptional(json, "appleScriptFile", appleScriptFile);
    putOptional(json, "shellScriptFile", shellScriptFile);
    putOptional(json, "requiredShortcut", requiredShortcut);
    if (rules) json["rules"] = rules->toJson();
    if (ai) json["ai"] = ai->toJson();
    if (inputScopes) json["inputScopes"] = encodeEnumSet(*inputScopes);
    putOptional(json, "extensionKind", extensionKind);
    return json;
}

PluginAction PluginAction::fromJson(const Json& json, const QString& path)
{
    PluginAction action;
    action.title = TranslatableString::fromJson(required(json, "title", path), join(path, "title"));
    action.icon = optionalString(json, "icon", path);
    if (const Json* v = optional(json, "description"))
        action.description = TranslatableString::fromJson(*v, join(path, "description"));
    action.script = optionalString(json, "script", path);
    action.appleScriptFile = optionalString(json, "appleScriptFile", path);
    action.shellScriptFile = optionalString(json, "shellScriptFile", path);
    action.requiredShortcut = optionalString(json, "requiredShortcut", path);
    action.rules = optionalRecord<ActionRules>(json, "rules", path);
    action.ai = optionalRecord<PluginAIConfiguration>(json, "ai", path);
    if (const Json* v = optional(json, "inputScopes"))
        action.inputScopes = decodeEnumSet<ActionInputKind>(*v, join(path, "inputScopes"));
    action.extensionKind = optionalString(json, "extensionKind", path);
    return action;
}

std::optional<PluginAIConfiguration> PluginManifest::aiConfigurationForKey(const QString& key) const
{
    if (ai && ai->matchesKey(key)) return ai;
    QList<PluginAIConfiguration> collected;
    for (const auto& action : actions) {
        if (action.ai) collected.append(*action.ai);
    }
    for (const auto& config : collected) {
        if (config.matchesKey(key)) return config;
    }
    if (ai) return ai;
    if (!collected.isEmpty()) return collected.first();
    return std::nullopt;
}

Json PluginManifest::toJson() const
{
    Json json = Json::object();
    json["identifier"] = identifier.toStdString();
    json["name"] = name.toJson();
    json["author"] = author.toStdString();
    json["description"] = description.toJson();
    json["version"] = version.toStdString();
    json["actions"] = encodeList(actions);
    if (permissions) {
        Json array = Json::array();
        for (auto permission : *permissions) array.push_back(encodeEnum(permission));
        json["permissions"] = array;
    }
    if (configuration) json["configuration"] = encodeList(*configuration);
    if (requiredShortcuts) json["requiredShortcuts"] = encodeList(*requiredShortcuts);
    putOptional(json, "icon", icon);
    if (iconType) json["iconType"] = encodeEnum(*iconType);
    if (ui) json["ui"] = ui->toJson();
    if (network) json["network"] = network->toJson();
    if (ai) json["ai"] = ai->toJson();
    return json;
}

PluginManifest PluginManifest::fromJson(const Json& json, const QString& path)
{
    PluginManifest m;
    m.identifier = requiredString(json, "identifier", path);
    m.name = TranslatableString::fromJson(required(json, "name", path), join(path, "name"));
    m.author = requiredString(json, "author", path);
    m.description = TranslatableString::fromJson(required(json, "description", path), join(path, "description"));
    m.version = requiredString(json, "version", path);
    m.actions = decodeList<PluginAction>(required(json, "actions", path), join(path, "actions"),
                                         [](const Json& e, const QString& p) { return PluginAction::fromJson(e, p); });
    if (const Json* v = optional(json, "permissions"))
        m.permissions =
            decodeList<PluginPermission>(*v, join(path, "permissions"), [](const Json& e, const QString& p) {
                return decodeEnum<PluginPermission>(e, p);
            });
    m.configuration = optionalList<PluginConfigurationItem>(json, "configuration", path);
    m.requiredShortcuts = optionalList<RequiredShortcut>(json, "requiredShortcuts", path);
    m.icon = optionalString(json, "icon", path);
    if (const Json* v = optional(json, "iconType")) m.iconType = decodeEnum<IconType>(*v, join(path, "iconType"));
    m.ui = optionalRecord<PluginUI>(json, "ui", path);
    m.network = optionalRecord<PluginNetworkPolicy>(json, "network", path);
    m.ai = optionalRecord<PluginAIConfiguration>(json, "ai", path);
    return m;
}

PluginManifest PluginManifest::fromJsonData(const QByteArray& data)
{
    return fromJson(JsonCoding::parseOrThrow(data));
}

namespace AdvancedAPIs {
const QStringList& names()
{
    static const QStringList list{QStringLiteral("openFileInPreview"), QStringLiteral("openImageInPreview"),
                                  QStringLiteral("showImage")};
    return list;
}
}  // namespace AdvancedAPIs

}  // namespace QuivyxCore
