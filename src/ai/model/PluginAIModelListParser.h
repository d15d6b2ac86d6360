#pragma once

#include "ai/model/PluginAIProviderModelSummary.h"
#include "ai/model/PluginAIProviderProfile.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>

#include <optional>

// Reads a provider's model list, whatever its JSON shape: container keys, bare arrays, maps of
// model objects, or models nested anywhere that carry a model marker key.
namespace PluginAIModelListParser {

struct ParsedEntry {
    qint64 priority = 10000;
    QString id;
    PluginAIProviderModelSummary summary;
};

QList<Json> extractModelEntries(const Json& answer);
bool looksLikeModelEntry(const Json& object);
std::optional<ParsedEntry> parseModelEntry(const Json& entry, bool codexAccount);
std::optional<QDateTime> parseCreatedDate(const Json* value);
qint64 parsePriority(const Json* value);
// Sorted (Codex: by priority, then id), first of each id kept.
QList<PluginAIProviderModelSummary> parseModelList(const Json& answer, bool codexAccount);

// The Grok media models every xAI account offers.
QList<PluginAIProviderModelSummary> builtInExtraModels(const PluginAIProviderProfile& profile);
const QStringList& codexFallbackModelIDs();
QList<PluginAIProviderModelSummary> codexFallbackModels();
// "xai-tts" and "grok-stt" models are speech models whatever the list says.
QList<PluginAIProviderModelCapability> applyCapabilityOverrides(
    const QList<PluginAIProviderModelCapability>& capabilities, const QString& id, const QString& displayName);
// The cache's merge: the summaries' merge with the capability overrides applied first.
QList<PluginAIProviderModelSummary> mergeModelSummaries(const QList<PluginAIProviderModelSummary>& models);

}  // namespace PluginAIModelListParser
