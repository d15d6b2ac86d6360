#pragma once

#include <QString>
#include <QStringList>

// How a finished answer is typed out: chunks of a few characters that end at line feeds,
// sentence ends and clause marks, and the pause after each.
namespace AIResponseBubbleTyping {
QStringList splitTypingChunks(const QString& text);
double typingDelayAfterChunk(const QString& chunk);
}  // namespace AIResponseBubbleTyping
