#include "ai/bubble/AIResponseBubbleEventDispatcher.h"

void AIResponseBubbleEventDispatcher::send(const QVariantMap& event)
{
    if (eventSink) eventSink(event);
}

void AIResponseBubbleEventDispatcher::sendActionEvent(const QString& type, const std::optional<QString>& filePath)
{
    if (!snapshotProvider) return;
    send(snapshotProvider(true, true).actionEvent(type, filePath));
}

void AIResponseBubbleEventDispatcher::sendConfigChangedEvent(bool promptVisible, bool userPromptVisible, double width,
                                                             std::optional<double> height)
{
    if (!snapshotProvider) return;
    send(snapshotProvider(true, false).configChangedEvent(promptVisible, userPromptVisible, width, height));
}

void AIResponseBubbleEventDispatcher::sendFollowUpEvent(const QString& text,
                                                        const std::optional<QString>& historyPrompt)
{
    if (!snapshotProvider) return;
    send(snapshotProvider(true, true).followUpEvent(text, historyPrompt));
}
