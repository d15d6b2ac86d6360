#pragma once

#include "ai/model/AIResponseBubbleViewStateSnapshot.h"

#include <functional>
#include <optional>

// Turns the bubble's state into the event dictionaries the plug-in receives.
class AIResponseBubbleEventDispatcher {
public:
    // (copy the editors into the configuration first, include the response text) -> snapshot
    std::function<AIResponseBubbleViewStateSnapshot(bool, bool)> snapshotProvider;
    std::function<void(const QVariantMap&)> eventSink;

    void sendActionEvent(const QString& type, const std::optional<QString>& filePath = std::nullopt);
    void sendConfigChangedEvent(bool promptVisible, bool userPromptVisible, double width, std::optional<double> height);
    void sendFollowUpEvent(const QString& followUpText, const std::optional<QString>& historySystemPrompt);

private:
    void send(const QVariantMap& event);
};
