#include "ai/model/AIResponseBubbleChatRecord.h"

QString aiResponseBubbleTranscriptText(const std::vector<AIResponseBubbleChatMessage>& messages)
{
    QStringList lines;
    for (const auto& message : messages) {
        if (message.text.trimmed().isEmpty()) continue;
        QString prefix =
            message.role == AIResponseBubbleChatRole::user ? QStringLiteral("用户") : QStringLiteral("助手");
        lines.append(prefix + QStringLiteral("：") + message.text);
    }
    return lines.join(QStringLiteral("\n\n"));
}
