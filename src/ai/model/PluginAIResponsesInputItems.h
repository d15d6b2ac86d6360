#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/Json.h"

#include <QSet>
#include <QString>

#include <optional>

// The "input" of a Responses request as the provider accepts it: role items, earlier function calls
// and their outputs, encrypted reasoning carried over, and earlier assistant messages. System and
// developer items are dropped (their text travels in the instructions). Throws PluginAIProxyError.
namespace PluginAIResponsesInputItems {
Json normalizeResponsesInput(const Json* input, PluginAIProviderAPIMode mode);
Json normalizeFunctionCallItem(const Json& item, qsizetype index);
QString encodeFunctionCallArguments(const Json& value);
Json normalizeFunctionCallOutputItem(const Json& item, qsizetype index);
std::optional<Json> normalizeReasoningItem(const Json& item, QSet<QString>& seenIdentifiers);
Json normalizeAssistantMessageItem(const Json& item, qsizetype index);
QString normalizeMessageStatus(const Json* value);
Json normalizeRoleMessageItem(const Json& item, const QString& role, qsizetype index);
Json normalizeResponsesContentParts(const Json& parts, const QString& role, qsizetype index);
}  // namespace PluginAIResponsesInputItems
