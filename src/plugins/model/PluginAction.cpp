#include "plugins/model/PluginAction.h"

#include "core/CoreCoding.h"

QString PluginAction::englishTitle() const
{
    const auto& translations = title.translations;
    if (const auto it = translations.find(QStringLiteral("en")); it != translations.end()) return it.value();
    return translations.isEmpty() ? QString() : translations.first();
}

Json PluginActionRules::toJson() const
{
    Json json = Json::object();
    if (regex) json["regex"] = regex->toStdString();
    return json;
}

PluginActionRules PluginActionRules::fromJson(const Json& json, const QString& path)
{
    QuivyxCore::Coding::requireObject(json, path);
    return PluginActionRules{QuivyxCore::Coding::optionalString(json, "regex", path)};
}

Json PluginAction::toJson() const
{
    Json json = Json::object();
    const auto put = [&json](const char* key, const std::optional<QString>& value) {
        if (value) json[key] = value->toStdString();
    };
    json["title"] = title.toJson();
    put("icon", icon);
    if (description) json["description"] = description->toJson();
    put("script", script);
    put("appleScriptFile", appleScriptFile);
    put("shellScriptFile", shellScriptFile);
    put("requiredShortcut", requiredShortcut);
    if (rules) json["rules"] = rules->toJson();
    if (supportedFileExtensions) json["supportedFileExtensions"] = QuivyxCore::Coding::toJson(*supportedFileExtensions);
    if (extensionKind) json["extensionKind"] = ::toString(*extensionKind).toStdString();
    if (ai) json["ai"] = ai->toJson();
    return json;
}

PluginAction PluginAction::fromJson(const Json& json, const QString& path)
{
    using namespace QuivyxCore::Coding;
    using QuivyxCore::TranslatableString;
    PluginAction action;
    action.title = TranslatableString::fromJson(required(json, "title", path), join(path, "title"));
    action.icon = optionalString(json, "icon", path);
    if (const Json* v = optional(json, "description"))
        action.description = TranslatableString::fromJson(*v, join(path, "description"));
    action.script = optionalString(json, "script", path);
    action.appleScriptFile = optionalString(json, "appleScriptFile", path);
    action.shellScriptFile = optionalString(json, "shellScriptFile", path);
    action.requiredShortcut = optionalString(json, "requiredShortcut", path);
    if (const Json* v = optional(json, "rules")) action.rules = PluginActionRules::fromJson(*v, join(path, "rules"));
    if (const Json* v = optional(json, "supportedFileExtensions"))
        action.supportedFileExtensions = stringArray(*v, join(path, "supportedFileExtensions"));
    if (const Json* v = optional(json, "extensionKind"))
        action.extensionKind = PluginExtensionKindText::decode(*v, join(path, "extensionKind"));
    if (const Json* v = optional(json, "ai")) action.ai = PluginAIConfiguration::fromJson(*v, join(path, "ai"));
    return action;
}
