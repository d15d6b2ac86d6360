#pragma once

#include "ai/model/AIResponseBubbleConfiguration.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// What the bubble's editors hold when an event is sent.
struct AIResponseBubbleViewStateSnapshot {
    AIResponseBubbleMode mode = AIResponseBubbleMode::replace;
    QString systemPrompt;
    QString userPrompt;
    QString responseText;

    // {"type", "text", "mode", "systemPrompt" (history blocks removed, trimmed), "userPrompt"} and
    // "filePath" when given.
    QVariantMap actionEvent(const QString& type, const std::optional<QString>& filePath = std::nullopt) const;
    QVariantMap configChangedEvent(bool promptVisible, bool userPromptVisible, double width,
                                   std::optional<double> height) const;
    // The "followup" event: the follow-up text as the user prompt, the earlier prompt kept, and the
    // history-attached system prompt when one was built.
    QVariantMap followUpEvent(const QString& followUpText, const std::optional<QString>& historySystemPrompt) const;

    bool operator==(const AIResponseBubbleViewStateSnapshot&) const = default;
};
