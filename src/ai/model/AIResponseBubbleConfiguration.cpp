#include "ai/model/AIResponseBubbleConfiguration.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include <QMetaType>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
const QString bubbleConfigPinnedKey = QStringLiteral("aiBubblePinButtonIsPinned");
// A zero-width space after the comment opener: the text reads the same, but no longer matches.
const QString bubbleConfigBrokenOpener = QStringLiteral("<!-\u200B-");

bool bubbleConfigIsString(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}
bool bubbleConfigIsBool(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool;
}
bool bubbleConfigIsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

std::optional<QString> bubbleConfigString(const QVariantMap& o, const char* key)
{
    auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd() || !bubbleConfigIsString(*it)) return std::nullopt;
    return it->toString();
}
std::optional<bool> bubbleConfigBool(const QVariantMap& o, const char* key)
{
    auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd() || !bubbleConfigIsBool(*it)) return std::nullopt;
    return it->toBool();
}
// Not finite or not positive: absent.
std::optional<double> bubbleConfigPositive(const QVariantMap& o, const char* key)
{
    auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd() || !bubbleConfigIsNumber(*it)) return std::nullopt;
    double value = it->toDouble();
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

QString bubbleConfigNeutralizeMarkers(QString text)
{
    for (const QString& marker : {AIResponseBubbleHistoryMarkers::begin, AIResponseBubbleHistoryMarkers::end}) {
        QString broken = marker;
        broken.replace(0, 4, bubbleConfigBrokenOpener);
        text.replace(marker, broken);
    }
    return text;
}
}  // namespace

QString toString(AIResponseBubbleState state)
{
    switch (state) {
    case AIResponseBubbleState::thinking: return QStringLiteral("thinking");
    case AIResponseBubbleState::writing: return QStringLiteral("writing");
    case AIResponseBubbleState::generating: return QStringLiteral("generating");
    case AIResponseBubbleState::ready: return QStringLiteral("ready");
    case AIResponseBubbleState::applied: return QStringLiteral("applied");
    case AIResponseBubbleState::failed: return QStringLiteral("failed");
    }
    return {};
}

std::optional<AIResponseBubbleState> aiResponseBubbleStateFromString(const QString& text)
{
    for (auto s : {AIResponseBubbleState::thinking, AIResponseBubbleState::writing, AIResponseBubbleState::generating,
                   AIResponseBubbleState::ready, AIResponseBubbleState::applied, AIResponseBubbleState::failed}) {
        if (toString(s) == text) return s;
    }
    return std::nullopt;
}

QString toString(AIResponseBubbleMode mode)
{
    return mode == AIResponseBubbleMode::append ? QStringLiteral("append") : QStringLiteral("replace");
}

std::optional<AIResponseBubbleMode> aiResponseBubbleModeFromString(const QString& text)
{
    if (text == QLatin1String("replace")) return AIResponseBubbleMode::replace;
    if (text == QLatin1String("append")) return AIResponseBubbleMode::append;
    return std::nullopt;
}

bool isStreamingState(AIResponseBubbleState state)
{
    return state == AIResponseBubbleState::writing || state == AIResponseBubbleState::generating;
}

std::optional<QString> trimmedNonEmpty(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool isBlank(const QString& text)
{
    return !trimmedNonEmpty(text).has_value();
}

QString strippingHistoryContext(const QString& text)
{
    QString result = text;
    for (;;) {
        qsizetype start = result.indexOf(AIResponseBubbleHistoryMarkers::begin);
        if (start < 0) break;
        qsizetype end =
            result.indexOf(AIResponseBubbleHistoryMarkers::end, start + AIResponseBubbleHistoryMarkers::begin.size());
        if (end < 0) break;
        result.remove(start, end + AIResponseBubbleHistoryMarkers::end.size() - start);
    }
    return result.trimmed();
}

namespace AIResponseBubbleDefaults {
void registerEnglish()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Localization::addEnglish({
            {"AIBubble_Status_Thinking", "Thinking…"},
            {"AIBubble_Status_Writing", "Writing…"},
            {"AIBubble_Status_Generating", "Generating…"},
            {"AIBubble_Status_Ready", "Ready"},
            {"AIBubble_Status_Applied", "Applied"},
            {"AIBubble_Status_Failed", "Failed"},
            {"AIBubble_SystemPrompt_Placeholder", "System prompt"},
            {"AIBubble_UserPrompt_Placeholder", "Ask anything…"},
            {"AIBubble_FollowUp_Placeholder", "Ask a follow-up…"},
            {"AIBubble_Submit", "Apply"},
            {"AIBubble_Replace", "Replace"},
            {"AIBubble_Append", "Append"},
            {"AIBubble_DefaultTitle", "Quivyx AI"},
        });
    });
}

QString title(const QString& pluginName)
{
    registerEnglish();
    return pluginName.trimmed().isEmpty() ? localized("AIBubble_DefaultTitle") : pluginName;
}

QString status(AIResponseBubbleState state)
{
    registerEnglish();
    switch (state) {
    case AIResponseBubbleState::thinking: return localized("AIBubble_Status_Thinking");
    case AIResponseBubbleState::writing: return localized("AIBubble_Status_Writing");
    case AIResponseBubbleState::generating: return localized("AIBubble_Status_Generating");
    case AIResponseBubbleState::ready: return localized("AIBubble_Status_Ready");
    case AIResponseBubbleState::applied: return localized("AIBubble_Status_Applied");
    case AIResponseBubbleState::failed: return localized("AIBubble_Status_Failed");
    }
    return {};
}

QString systemPromptPlaceholder()
{
    registerEnglish();
    return localized("AIBubble_SystemPrompt_Placeholder");
}
QString userPromptPlaceholder()
{
    registerEnglish();
    return localized("AIBubble_UserPrompt_Placeholder");
}
QString followUpPlaceholder()
{
    registerEnglish();
    return localized("AIBubble_FollowUp_Placeholder");
}
QString submitLabel()
{
    registerEnglish();
    return localized("AIBubble_Submit");
}
QString replaceLabel()
{
    registerEnglish();
    return localized("AIBubble_Replace");
}
QString appendLabel()
{
    registerEnglish();
    return localized("AIBubble_Append");
}

QStringList composerPlaceholders()
{
    return {userPromptPlaceholder(), followUpPlaceholder()};
}
}  // namespace AIResponseBubbleDefaults

bool isComposerPlaceholderText(const QString& text)
{
    auto trimmed = trimmedNonEmpty(text);
    return trimmed && AIResponseBubbleDefaults::composerPlaceholders().contains(*trimmed);
}

AIResponseBubbleConfiguration AIResponseBubbleConfiguration::fromOptions(const QVariantMap& options,
                                                                         const QString& pluginName,
                                                                         bool pinnedPreference)
{
    AIResponseBubbleConfiguration c;
    AIResponseBubbleUpdate update = AIResponseBubbleUpdate::fromOptions(options);
    c.title = AIResponseBubbleDefaults::title(pluginName);
    c.state = update.state.value_or(AIResponseBubbleState::thinking);
    c.status = AIResponseBubbleDefaults::status(c.state);
    c.systemPromptPlaceholder = AIResponseBubbleDefaults::systemPromptPlaceholder();
    c.userPromptPlaceholder = AIResponseBubbleDefaults::userPromptPlaceholder();
    c.submitLabel = AIResponseBubbleDefaults::submitLabel();
    c.replaceLabel = AIResponseBubbleDefaults::replaceLabel();
    c.appendLabel = AIResponseBubbleDefaults::appendLabel();
    c.pinned = pinnedPreference;
    c.apply(update);
    return c;
}

bool AIResponseBubbleConfiguration::storedPinnedPreference()
{
    UserDefaults& suite = UserDefaults::suite(appGroupIdentifier);
    return suite.hasStoredValue(bubbleConfigPinnedKey) ? suite.boolForKey(bubbleConfigPinnedKey) : true;
}

void AIResponseBubbleConfiguration::storePinnedPreference(bool pinned)
{
    UserDefaults::suite(appGroupIdentifier).set(bubbleConfigPinnedKey, pinned);
}

bool AIResponseBubbleConfiguration::isFollowUpPlaceholderState() const
{
    if (!allowFollowUp || posterMode || !isBlank(userPrompt)) return false;
    if (isComposerPlaceholderText(text)) return true;
    return isBlank(text) && (state == AIResponseBubbleState::ready || state == AIResponseBubbleState::applied);
}

QString AIResponseBubbleConfiguration::systemPromptWithHistoryContext(const QString& transcript,
                                                                      const QString& systemPrompt)
{
    QString trimmedTranscript = transcript.trimmed();
    if (trimmedTranscript.isEmpty()) return systemPrompt;
    return bubbleConfigNeutralizeMarkers(strippingHistoryContext(systemPrompt)) + QStringLiteral("\n\n") +
           AIResponseBubbleHistoryMarkers::begin + QLatin1Char('\n') + AIResponseBubbleHistoryMarkers::notice +
           QStringLiteral("\n\n") + bubbleConfigNeutralizeMarkers(trimmedTranscript) + QLatin1Char('\n') +
           AIResponseBubbleHistoryMarkers::end;
}

void AIResponseBubbleConfiguration::apply(const AIResponseBubbleUpdate& u)
{
    if (u.title) title = *u.title;
    if (u.status) status = *u.status;
    if (u.text) text = *u.text;
    if (u.state) state = *u.state;
    if (u.mode) mode = *u.mode;
    if (u.systemPrompt) systemPrompt = *u.systemPrompt;
    if (u.systemPromptPlaceholder) systemPromptPlaceholder = *u.systemPromptPlaceholder;
    if (u.userPrompt) userPrompt = *u.userPrompt;
    if (u.userPromptPlaceholder) userPromptPlaceholder = *u.userPromptPlaceholder;
    if (u.submitLabel) submitLabel = *u.submitLabel;
    if (u.replaceLabel) replaceLabel = *u.replaceLabel;
    if (u.appendLabel) appendLabel = *u.appendLabel;
    if (u.allowSubmit) allowSubmit = *u.allowSubmit;
    if (u.promptVisible) promptVisible = *u.promptVisible;
    if (u.userPromptVisible) userPromptVisible = *u.userPromptVisible;
    if (u.allowFollowUp) allowFollowUp = *u.allowFollowUp;
    if (u.pinned) pinned = *u.pinned;
    if (u.posterMode) posterMode = *u.posterMode;
    if (u.width) width = *u.width;
    if (u.height) height = *u.height;
    if (u.animateText) animateText = *u.animateText;
}

AIResponseBubbleUpdate AIResponseBubbleUpdate::fromOptions(const QVariantMap& o)
{
    AIResponseBubbleUpdate u;
    u.title = bubbleConfigString(o, "title");
    u.status = bubbleConfigString(o, "status");
    u.text = bubbleConfigString(o, "text");
    if (auto s = bubbleConfigString(o, "state")) u.state = aiResponseBubbleStateFromString(*s);
    if (auto m = bubbleConfigString(o, "mode")) u.mode = aiResponseBubbleModeFromString(*m);
    u.systemPrompt = bubbleConfigString(o, "systemPrompt");
    u.systemPromptPlaceholder = bubbleConfigString(o, "systemPromptPlaceholder");
    u.userPrompt = bubbleConfigString(o, "userPrompt");
    u.sourceText = bubbleConfigString(o, "sourceText");
    u.userPromptPlaceholder = bubbleConfigString(o, "userPromptPlaceholder");
    u.submitLabel = bubbleConfigString(o, "submitLabel");
    u.replaceLabel = bubbleConfigString(o, "replaceLabel");
    u.appendLabel = bubbleConfigString(o, "appendLabel");
    u.allowSubmit = bubbleConfigBool(o, "allowSubmit");
    u.promptVisible = bubbleConfigBool(o, "promptVisible");
    u.userPromptVisible = bubbleConfigBool(o, "userPromptVisible");
    u.allowFollowUp = bubbleConfigBool(o, "allowFollowUp");
    u.pinned = bubbleConfigBool(o, "pinned");
    u.posterMode = bubbleConfigBool(o, "posterMode");
    if (auto w = bubbleConfigPositive(o, "width"))
        u.width = std::clamp(*w, AIResponseBubbleDefaults::minimumWidth, AIResponseBubbleDefaults::maximumWidth);
    u.height = bubbleConfigPositive(o, "height");
    u.animateText = bubbleConfigBool(o, "animateText");
    return u;
}

bool AIResponseBubbleUpdate::hasResponseFields() const
{
    return text || status || state || submitLabel || allowSubmit;
}

bool AIResponseBubbleUpdate::hasStructuralFields() const
{
    return title || mode || systemPrompt || systemPromptPlaceholder || userPrompt || sourceText ||
           userPromptPlaceholder || replaceLabel || appendLabel || promptVisible || userPromptVisible ||
           allowFollowUp || pinned || posterMode || width || height;
}

AIResponseBubbleUpdate AIResponseBubbleUpdate::merged(const AIResponseBubbleUpdate& n, const AIResponseBubbleUpdate& o)
{
    AIResponseBubbleUpdate m;
    m.title = n.title ? n.title : o.title;
    m.status = n.status ? n.status : o.status;
    m.text = n.text ? n.text : o.text;
    m.state = n.state ? n.state : o.state;
    m.mode = n.mode ? n.mode : o.mode;
    m.systemPrompt = n.systemPrompt ? n.systemPrompt : o.systemPrompt;
    m.systemPromptPlaceholder = n.systemPromptPlaceholder ? n.systemPromptPlaceholder : o.systemPromptPlaceholder;
    m.userPrompt = n.userPrompt ? n.userPrompt : o.userPrompt;
    m.sourceText = n.sourceText ? n.sourceText : o.sourceText;
    m.userPromptPlaceholder = n.userPromptPlaceholder ? n.userPromptPlaceholder : o.userPromptPlaceholder;
    m.submitLabel = n.submitLabel ? n.submitLabel : o.submitLabel;
    m.replaceLabel = n.replaceLabel ? n.replaceLabel : o.replaceLabel;
    m.appendLabel = n.appendLabel ? n.appendLabel : o.appendLabel;
    m.allowSubmit = n.allowSubmit ? n.allowSubmit : o.allowSubmit;
    m.promptVisible = n.promptVisible ? n.promptVisible : o.promptVisible;
    m.userPromptVisible = n.userPromptVisible ? n.userPromptVisible : o.userPromptVisible;
    m.allowFollowUp = n.allowFollowUp ? n.allowFollowUp : o.allowFollowUp;
    m.pinned = n.pinned ? n.pinned : o.pinned;
    m.posterMode = n.posterMode ? n.posterMode : o.posterMode;
    m.width = n.width ? n.width : o.width;
    m.height = n.height ? n.height : o.height;
    m.animateText = n.animateText ? n.animateText : o.animateText;
    return m;
}
