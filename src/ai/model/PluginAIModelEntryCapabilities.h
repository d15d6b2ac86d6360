#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one model entry of a provider's model list can do, from the built-in table when it knows
// the id, else from keywords in the id, the name, the modality fields and every string of the entry.
namespace PluginAIModelEntryCapabilities {
QList<PluginAIProviderModelCapability> inferCapabilities(const Json& entry, const QString& id,
                                                         const QString& displayName);
// Distinct and sorted; ["text"] when the entry names none.
QStringList modelInputModalities(const Json& entry);
// Strings as they are; `true` under a key gives the key.
QStringList collectModalityStrings(const Json& value, const std::optional<QString>& key = std::nullopt);
}  // namespace PluginAIModelEntryCapabilities
