#include "ai/model/PluginAIProviderModelSummary.h"

#include <algorithm>

Json PluginAIProviderModelSummary::toJson() const
{
    Json capabilityList = Json::array();
    for (auto capability : capabilities) capabilityList.push_back(toString(capability).toStdString());
    Json json{{"id", id.toStdString()},
              {"displayName", displayName.toStdString()},
              {"capabilities", capabilityList},
              {"inputModalities", inputModalities}};
    if (ownedBy) json["ownedBy"] = ownedBy->toStdString();
    if (createdAt) json["createdAt"] = JsonCoding::toReferenceSeconds(*createdAt);
    return json;
}

PluginAIProviderModelSummary PluginAIProviderModelSummary::fromJson(const Json& json)
{
    PluginAIProviderModelSummary model;
    model.id = JsonCoding::require<QString>(json, "id");
    model.displayName = JsonCoding::require<QString>(json, "displayName");
    const Json capabilityList = JsonCoding::require<Json>(json, "capabilities");
    if (!capabilityList.is_array()) JsonCoding::throwTypeMismatch("capabilities", "Array");
    for (const Json& capability : capabilityList)
        model.capabilities.append(decodeAIRawValue<PluginAIProviderModelCapability>(capability, "capabilities"));
    model.inputModalities = JsonCoding::require<QStringList>(json, "inputModalities");
    model.ownedBy = JsonCoding::requireIfPresent<QString>(json, "ownedBy");
    if (auto seconds = JsonCoding::requireIfPresent<double>(json, "createdAt"))
        model.createdAt = JsonCoding::fromReferenceSeconds(*seconds);
    return model;
}

QList<PluginAIProviderModelSummary> mergeAvailableModelSummaries(const QList<PluginAIProviderModelSummary>& models)
{
    QList<PluginAIProviderModelSummary> merged;
    for (const auto& input : models) {
        const QString id = input.id.trimmed();
        if (id.isEmpty()) continue;
        QString displayName = input.displayName.trimmed();
        if (displayName.isEmpty()) displayName = id;
        const auto capabilities =
            orderedCapabilities(input.capabilities.isEmpty()
                                    ? QList<PluginAIProviderModelCapability>{PluginAIProviderModelCapability::other}
                                    : input.capabilities);
        auto existing = std::find_if(merged.begin(), merged.end(), [&](const PluginAIProviderModelSummary& entry) {
            return entry.id.trimmed().compare(id, Qt::CaseInsensitive) == 0 ||
                   entry.displayName.trimmed().compare(displayName, Qt::CaseInsensitive) == 0;
        });
        if (existing == merged.end()) {
            merged.append({id, displayName, capabilities, input.inputModalities, input.ownedBy, input.createdAt});
            continue;
        }
        PluginAIProviderModelSummary combined = *existing;
        if (combined.displayName.isEmpty()) combined.displayName = displayName;
        combined.capabilities = orderedCapabilities(existing->capabilities + capabilities);
        QStringList modalities = existing->inputModalities + input.inputModalities;
        modalities.removeDuplicates();
        std::sort(modalities.begin(), modalities.end());
        combined.inputModalities = modalities;
        if (!combined.ownedBy) combined.ownedBy = input.ownedBy;
        if (!combined.createdAt) combined.createdAt = input.createdAt;
        *existing = combined;
    }
    return merged;
}

bool modelSupportsUseCase(const PluginAIProviderModelSummary& model, PluginAIUseCase useCase)
{
    for (auto capability : PluginAIUseCases::acceptedCapabilities(useCase))
        if (model.capabilities.contains(capability)) return true;
    if (useCase == PluginAIUseCase::textGeneration || useCase == PluginAIUseCase::vision)
        return model.capabilities.contains(PluginAIProviderModelCapability::other);
    return false;
}

QSet<QString> normalizedKeySet(const QStringList& texts)
{
    QSet<QString> keys;
    for (const QString& text : texts) {
        const QString key = normalizeIdentifierKey(text);
        if (!key.isEmpty()) keys.insert(key);
    }
    return keys;
}
