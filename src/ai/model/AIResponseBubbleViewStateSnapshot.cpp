#include "ai/model/AIResponseBubbleViewStateSnapshot.h"

QVariantMap AIResponseBubbleViewStateSnapshot::actionEvent(const QString& type,
                                                           const std::optional<QString>& filePath) const
{
    QVariantMap event{
        {QStringLiteral("type"), type},
        {QStringLiteral("text"), responseText},
        {QStringLiteral("mode"), toString(mode)},
        {QStringLiteral("systemPrompt"), strippingHistoryContext(systemPrompt)},
        {QStringLiteral("userPrompt"), userPrompt},
    };
    if (filePath) event.insert(QStringLiteral("filePath"), *filePath);
    return event;
}

QVariantMap AIResponseBubbleViewStateSnapshot::configChangedEvent(bool promptVisible, bool userPromptVisible,
                                                                  double width, std::optional<double> height) const
{
    QVariantMap event{
        {QStringLiteral("type"), QStringLiteral("configChanged")},
        {QStringLiteral("mode"), toString(mode)},
        {QStringLiteral("systemPrompt"), strippingHistoryContext(systemPrompt)},
        {QStringLiteral("userPrompt"), userPrompt},
        {QStringLiteral("promptVisible"), promptVisible},
        {QStringLiteral("userPromptVisible"), userPromptVisible},
        {QStringLiteral("width"), width},
    };
    if (height) event.insert(QStringLiteral("height"), *height);
    return event;
}

QVariantMap AIResponseBubbleViewStateSnapshot::followUpEvent(const QString& followUpText,
                                                             const std::optional<QString>& historySystemPrompt) const
{
    QVariantMap event = actionEvent(QStringLiteral("followup"));
    event.insert(QStringLiteral("userPrompt"), followUpText);
    event.insert(QStringLiteral("followUpPrompt"), followUpText);
    event.insert(QStringLiteral("previousUserPrompt"), userPrompt);
    if (historySystemPrompt) event.insert(QStringLiteral("systemPrompt"), *historySystemPrompt);
    return event;
}
