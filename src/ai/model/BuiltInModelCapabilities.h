#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"

#include <QList>
#include <QString>

#include <optional>

// What the table of well-known models says a model can do, also for dated or path-prefixed
// variants ("gpt-4o-2024-08-06", "models/gemini-2.5-pro"). Absent when the table does not know it,
// and for variants naming media, speech or live sessions, which keyword inference decides.
std::optional<QList<PluginAIProviderModelCapability>> builtInModelCapabilities(const QString& modelIdentifier);
