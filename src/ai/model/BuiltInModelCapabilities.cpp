#include "ai/model/BuiltInModelCapabilities.h"

#include <QHash>

#include <utility>
#include <vector>

namespace {

using BuiltInCapabilityEntry = std::pair<QString, PluginAIProviderModelCapability>;

const std::vector<BuiltInCapabilityEntry>& builtInCapabilityEntries()
{
    // A function-local static: built once, safely, on the first call from any thread.
    static const std::vector<BuiltInCapabilityEntry> entries = [] {
        using C = PluginAIProviderModelCapability;
        std::vector<BuiltInCapabilityEntry> list;
        for (const char* id : {"gpt-4o",
                               "gpt-4o-mini",
                               "gpt-4-turbo",
                               "gpt-4",
                               "gpt-3.5-turbo",
                               "o1",
                               "o1-mini",
                               "o1-preview",
                               "o3-mini",
                               "chatgpt-4o-latest",
                               "claude-3-5-sonnet",
                               "claude-3-5-haiku",
                               "claude-3-opus",
                               "claude-3-sonnet",
                               "claude-3-haiku",
                               "gemini-2.5-flash",
                               "gemini-2.5-pro",
                               "gemini-2.0-flash",
                               "gemini-2.0-pro",
                               "gemini-1.5-flash",
                               "gemini-1.5-pro",
                               "gemini-nano",
                               "deepseek-chat",
                               "deepseek-coder",
                               "deepseek-reasoner",
                               "doubao-1.5-pro",
                               "doubao-1.5-lite",
                               "doubao-pro-32k",
                               "doubao-pro-128k",
                               "doubao-pro-256k",
                               "doubao-lite-32k",
                               "doubao-lite-128k"})
            list.emplace_back(QString::fromLatin1(id), C::text);
        for (const char* id : {"dall-e-3", "dall-e-2", "imagen-3", "gemini-2.5-flash-image",
                               "gemini-3.1-flash-image-preview", "gemini-3-pro-image-preview"})
            list.emplace_back(QString::fromLatin1(id), C::image);
        list.emplace_back(QStringLiteral("tts-1"), C::textToSpeech);
        list.emplace_back(QStringLiteral("tts-1-hd"), C::textToSpeech);
        list.emplace_back(QStringLiteral("whisper-1"), C::speechToText);
        list.emplace_back(QStringLiteral("text-moderation-latest"), C::moderation);
        list.emplace_back(QStringLiteral("text-moderation-stable"), C::moderation);
        return list;
    }();
    return entries;
}

const QHash<QString, PluginAIProviderModelCapability>& builtInCapabilityIndex()
{
    static const QHash<QString, PluginAIProviderModelCapability> index = [] {
        QHash<QString, PluginAIProviderModelCapability> map;
        for (const auto& [id, capability] : builtInCapabilityEntries()) map.insert(id, capability);
        return map;
    }();
    return index;
}

std::optional<QList<PluginAIProviderModelCapability>> builtInCapabilityVariant(const QString& key, bool slashAllowed)
{
    for (const auto& [id, capability] : builtInCapabilityEntries()) {
        if (key.size() <= id.size() || !key.startsWith(id)) continue;
        const QChar next = key.at(id.size());
        if (next == QLatin1Char('-') || (slashAllowed && next == QLatin1Char('/')))
            return QList<PluginAIProviderModelCapability>{capability};
    }
    return std::nullopt;
}

}  // namespace

std::optional<QList<PluginAIProviderModelCapability>> builtInModelCapabilities(const QString& modelIdentifier)
{
    const QString key = modelIdentifier.trimmed().toLower();
    const auto& index = builtInCapabilityIndex();
    if (auto it = index.constFind(key); it != index.constEnd()) return QList<PluginAIProviderModelCapability>{*it};
    for (const char* fragment :
         {"image", "video", "tts", "stt", "audio", "live", "banana", "wavenet", "neural2", "chirp", "realtime"})
        if (key.contains(QLatin1String(fragment))) return std::nullopt;
    if (auto variant = builtInCapabilityVariant(key, true)) return variant;
    if (!key.contains(QLatin1Char('/'))) return std::nullopt;
    const QStringList pieces = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    const QString& last = pieces.last();
    if (auto it = index.constFind(last); it != index.constEnd()) return QList<PluginAIProviderModelCapability>{*it};
    return builtInCapabilityVariant(last, false);
}
