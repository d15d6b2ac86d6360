#include "plugins/model/PluginAIConfiguration.h"

#include "plugins/model/PluginManifestCoding.h"

PluginAIUseCase PluginAIConfiguration::effectiveRole() const
{
    if (role) return *role;
    if (useCase) return *useCase;
    return PluginAIUseCase::textGeneration;
}

Json PluginAIConfiguration::toJson() const
{
    using namespace ManifestCoding;
    Json json = Json::object();
    if (role) json["role"] = ::toString(*role).toStdString();
    if (useCase) json["useCase"] = ::toString(*useCase).toStdString();
    if (providerKey) json["providerKey"] = providerKey->toStdString();
    if (modelKey) json["modelKey"] = modelKey->toStdString();
    if (allowedProviders) json["allowedProviders"] = ManifestCoding::toJson(*allowedProviders);
    return json;
}

namespace PluginAIConfigurationCoding {
PluginAIUseCase decodeUseCase(const Json& json, const QStringList& path)
{
    try {
        return PluginAIUseCases::decode(json);
    } catch (const DecodingError& error) {
        throw ManifestDecodingError(error.kind, error.description, path, {},
                                    error.kind == DecodingError::TypeMismatch ? QStringLiteral("String") : QString());
    }
}
}  // namespace PluginAIConfigurationCoding

PluginAIConfiguration PluginAIConfiguration::fromJson(const Json& json, const QStringList& path)
{
    using namespace ManifestCoding;
    requireObject(json, path);
    PluginAIConfiguration config;
    if (const Json* v = optional(json, "role"))
        config.role = PluginAIConfigurationCoding::decodeUseCase(*v, join(path, "role"));
    if (const Json* v = optional(json, "useCase"))
        config.useCase = PluginAIConfigurationCoding::decodeUseCase(*v, join(path, "useCase"));
    config.providerKey = optionalString(json, "providerKey", path);
    config.modelKey = optionalString(json, "modelKey", path);
    if (const Json* v = optional(json, "allowedProviders"))
        config.allowedProviders = stringArray(*v, join(path, "allowedProviders"));
    return config;
}
