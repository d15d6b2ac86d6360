#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

enum class AIResponseBubbleState { thinking, writing, generating, ready, applied, failed };
enum class AIResponseBubbleMode { replace, append };

QString toString(AIResponseBubbleState state);
std::optional<AIResponseBubbleState> aiResponseBubbleStateFromString(const QString& text);
QString toString(AIResponseBubbleMode mode);
std::optional<AIResponseBubbleMode> aiResponseBubbleModeFromString(const QString& text);
// Writing and generating: the answer is still arriving.
bool isStreamingState(AIResponseBubbleState state);

// The text trimmed of white space and newlines, or nothing when nothing remains.
std::optional<QString> trimmedNonEmpty(const QString& text);
bool isBlank(const QString& text);

// Restored chat history rides in the system prompt between these two lines.
namespace AIResponseBubbleHistoryMarkers {
inline const QString begin = QStringLiteral("<!-- QuivyxAIHistoryContext:BEGIN -->");
inline const QString end = QStringLiteral("<!-- QuivyxAIHistoryContext:END -->");
inline const QString notice =
    QStringLiteral("以下是当前窗口恢复的历史聊天记录。请把它作为上下文参考，但不要在回答中复述这段说明。");
}  // namespace AIResponseBubbleHistoryMarkers

// Every complete history block removed (an unterminated begin marker stays), then trimmed.
QString strippingHistoryContext(const QString& text);

// The manager's own texts, used when a plug-in leaves a field out.
namespace AIResponseBubbleDefaults {
inline constexpr double width = 420;
inline constexpr double minimumWidth = 380;
inline constexpr double maximumWidth = 32743;
QString title(const QString& pluginName);
QString status(AIResponseBubbleState state);
QString systemPromptPlaceholder();
QString userPromptPlaceholder();
QString followUpPlaceholder();
QString submitLabel();
QString replaceLabel();
QString appendLabel();
// The placeholders the composer shows: a response text equal to one of them is not an answer.
QStringList composerPlaceholders();
void registerEnglish();
}  // namespace AIResponseBubbleDefaults

// True when the text is one of the composer's input-prompt placeholders; false for empty text.
bool isComposerPlaceholderText(const QString& text);

struct AIResponseBubbleUpdate;

struct AIResponseBubbleConfiguration {
    QString title;
    QString status;
    QString text;
    AIResponseBubbleState state = AIResponseBubbleState::thinking;
    AIResponseBubbleMode mode = AIResponseBubbleMode::replace;
    QString systemPrompt;
    QString systemPromptPlaceholder;
    QString userPrompt;
    QString userPromptPlaceholder;
    QString submitLabel;
    QString replaceLabel;
    QString appendLabel;
    bool allowSubmit = true;
    bool promptVisible = false;
    bool userPromptVisible = false;
    bool allowFollowUp = false;
    bool pinned = true;
    bool posterMode = false;
    double width = AIResponseBubbleDefaults::width;
    std::optional<double> height;
    bool animateText = false;

    // A new bubble's configuration from a plug-in's options: the manager's defaults, then every
    // option of the right type (a value of the wrong type keeps the default).
    static AIResponseBubbleConfiguration fromOptions(const QVariantMap& options, const QString& pluginName,
                                                     bool pinnedPreference);
    // The stored pin preference of the app-group suite; an absent key gives true.
    static bool storedPinnedPreference();
    static void storePinnedPreference(bool pinned);

    // Follow-ups allowed, not a poster, no user prompt and an answer that is only a placeholder
    // (or blank once the answer is final).
    bool isFollowUpPlaceholderState() const;

    // Unchanged when the transcript is blank; otherwise the stripped prompt and the history block.
    // Markers inside the transcript (or left unterminated in the prompt) are broken up so the
    // block always ends at its own end marker.
    static QString systemPromptWithHistoryContext(const QString& transcript, const QString& systemPrompt);

    void apply(const AIResponseBubbleUpdate& update);

    bool operator==(const AIResponseBubbleConfiguration&) const = default;
};

// A plug-in's partial update: every field optional; sourceText has no place in the bubble.
struct AIResponseBubbleUpdate {
    std::optional<QString> title;
    std::optional<QString> status;
    std::optional<QString> text;
    std::optional<AIResponseBubbleState> state;
    std::optional<AIResponseBubbleMode> mode;
    std::optional<QString> systemPrompt;
    std::optional<QString> systemPromptPlaceholder;
    std::optional<QString> userPrompt;
    std::optional<QString> sourceText;
    std::optional<QString> userPromptPlaceholder;
    std::optional<QString> submitLabel;
    std::optional<QString> replaceLabel;
    std::optional<QString> appendLabel;
    std::optional<bool> allowSubmit;
    std::optional<bool> promptVisible;
    std::optional<bool> userPromptVisible;
    std::optional<bool> allowFollowUp;
    std::optional<bool> pinned;
    std::optional<bool> posterMode;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<bool> animateText;

    // Options of the wrong type, unknown states and modes, and widths or heights that are not
    // finite and positive count as absent; a width is clamped to the window's range.
    static AIResponseBubbleUpdate fromOptions(const QVariantMap& options);

    bool hasResponseFields() const;
    bool hasStructuralFields() const;
    bool isEmpty() const { return !hasResponseFields() && !hasStructuralFields() && !animateText.has_value(); }
    // Each field of the newer update when present, else the older one's.
    static AIResponseBubbleUpdate merged(const AIResponseBubbleUpdate& newer, const AIResponseBubbleUpdate& older);

    bool operator==(const AIResponseBubbleUpdate&) const = default;
};
