#include "ai/bubble/AIResponseBubbleTyping.h"

#include "foundation/Text.h"

namespace {
bool typingIsSentenceEnd(const QString& c)
{
    static const QString marks = QStringLiteral(".!?。！？");
    return c.size() == 1 && marks.contains(c[0]);
}
bool typingIsClauseMark(const QString& c)
{
    static const QString marks = QStringLiteral(",;:，；：、");
    return c.size() == 1 && marks.contains(c[0]);
}
bool typingIsSpace(const QString& c)
{
    return !c.isEmpty() && std::all_of(c.begin(), c.end(), [](QChar ch) { return ch.isSpace(); });
}
}  // namespace

namespace AIResponseBubbleTyping {
QStringList splitTypingChunks(const QString& text)
{
    QStringList chunks;
    if (text.isEmpty()) return chunks;
    const QStringList characters = Text::graphemes(text);
    const int n = int(characters.size());
    const int minimum = n < 140 ? 2 : 4;
    const int maximum = n < 140 ? 6 : 10;
    QString chunk;
    int k = 0;
    for (const QString& c : characters) {
        chunk += c;
        ++k;
        bool ends = c == QLatin1String("\n") || typingIsSentenceEnd(c) || (k >= minimum && typingIsClauseMark(c)) ||
                    k >= maximum || (k >= minimum && typingIsSpace(c));
        if (ends) {
            chunks.append(chunk);
            chunk.clear();
            k = 0;
        }
    }
    if (!chunk.isEmpty()) chunks.append(chunk);
    return chunks;
}

double typingDelayAfterChunk(const QString& chunk)
{
    QString trimmed = chunk.trimmed();
    if (trimmed.isEmpty()) return 0.06;
    QString last = Text::suffixGraphemes(trimmed, 1);
    if (typingIsSentenceEnd(last)) return 0.14;
    if (typingIsClauseMark(last)) return 0.10;
    return 0.06;
}
}  // namespace AIResponseBubbleTyping
