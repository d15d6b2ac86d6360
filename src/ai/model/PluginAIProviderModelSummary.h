#pragma once

#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One model of a provider account.
struct PluginAIProviderModelSummary {
    QString id;
    QString displayName;
    QList<PluginAIProviderModelCapability> capabilities;
    QStringList inputModalities;
    std::optional<QString> ownedBy;
    std::optional<QDateTime> createdAt;

    // "createdAt" as seconds since 2001-01-01 UTC, as the model cache stores it.
    Json toJson() const;
    static PluginAIProviderModelSummary fromJson(const Json& json);
    friend bool operator==(const PluginAIProviderModelSummary&, const PluginAIProviderModelSummary&) = default;
};

// One entry per model in first-seen order; the same id or display name (ignoring case) merges.
QList<PluginAIProviderModelSummary> mergeAvailableModelSummaries(const QList<PluginAIProviderModelSummary>& models);
bool modelSupportsUseCase(const PluginAIProviderModelSummary& model, PluginAIUseCase useCase);
QSet<QString> normalizedKeySet(const QStringList& texts);
