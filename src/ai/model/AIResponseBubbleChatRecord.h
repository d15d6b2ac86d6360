#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

enum class AIResponseBubbleChatRole { user, assistant };

// One stored exchange line of a chat.
struct AIResponseBubbleChatRecord {
    AIResponseBubbleChatRole role = AIResponseBubbleChatRole::user;
    QString text;
    bool operator==(const AIResponseBubbleChatRecord&) const = default;
};

// One row of the bubble's transcript.
struct AIResponseBubbleChatMessage {
    QUuid id;
    AIResponseBubbleChatRole role = AIResponseBubbleChatRole::user;
    QString text;
    bool operator==(const AIResponseBubbleChatMessage&) const = default;
};

// The chat as the history block of a system prompt carries it: "用户：…" / "助手：…" lines of the
// messages that are not blank, separated by a blank line.
QString aiResponseBubbleTranscriptText(const std::vector<AIResponseBubbleChatMessage>& messages);
