#include "plugins/model/PluginAIConfiguration.h"

#include "core/CoreCoding.h"

PluginAIUseCase PluginAIConfiguration::effectiveRole() const
{
    if (role) return *role;
    if (useCase) return *useCase;
    return PluginAIUseCase::textGeneration;
}

Json PluginAIConfiguration::toJson() const
{
    using namespace QuivyxCore::Coding;
    Json json = Json::object();
    if (role) json["role"] = ::toString(*role).toStdString();
    if (useCase) json["useCase"] = ::toString(*useCase).toStdString();
    if (providerKey) json["providerKey"] = providerKey->toStdString();
    if (modelKey) json["modelKey"] = modelKey->toStdString();
    if (allowedProviders) json["allowedProviders"] = QuivyxCore::Coding::toJson(*allowedProviders);
    return json;
}

PluginAIConfiguration PluginAIConfiguration::fromJson(const Json& json, const QString& path)
{
    using namespace QuivyxCore::Coding;
    requireObject(json, path);
    PluginAIConfiguration config;
    if (const Json* v = optional(json, "role")) config.role = PluginAIUseCases::decode(*v);
    if (const Json* v = optional(json, "useCase")) config.useCase = PluginAIUseCases::decode(*v);
    config.providerKey = optionalString(json, "providerKey", path);
    config.modelKey = optionalString(json, "modelKey", path);
    if (const Json* v = optional(json, "allowedProviders"))
        config.allowedProviders = stringArray(*v, join(path, "allowedProviders"));
    return config;
}
