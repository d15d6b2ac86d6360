#include "ai/model/PluginAIModelEntryCapabilities.h"

#include "ai/model/BuiltInModelCapabilities.h"
#include "ai/model/PluginAIErrorKind.h"

#include <algorithm>

namespace PluginAIModelEntryCapabilities {

namespace {

using C = PluginAIProviderModelCapability;
using CapabilitySet = QList<C>;

void entryAdd(CapabilitySet& set, C capability)
{
    if (!set.contains(capability)) set.append(capability);
}

bool entryHasSpeech(const CapabilitySet& set)
{
    return set.contains(C::textToSpeech) || set.contains(C::speechToText);
}

void entryDropAudioAndText(CapabilitySet& set)
{
    if (!entryHasSpeech(set)) return;
    set.removeAll(C::audio);
    set.removeAll(C::text);
}

QList<Json> entryFieldValues(const Json& entry, std::initializer_list<const char*> keys)
{
    QList<Json> values;
    if (!entry.is_object()) return values;
    for (const char* key : keys)
        if (auto it = entry.find(key); it != entry.end()) values.append(*it);
    for (const char* container : {"architecture", "capabilities", "modalities"}) {
        auto it = entry.find(container);
        if (it == entry.end() || !it->is_object()) continue;
        for (const char* key : keys)
            if (auto inner = it->find(key); inner != it->end()) values.append(*inner);
    }
    return values;
}

const std::initializer_list<const char*> kEntryInputKeys{"input_modalities", "inputModalities", "inputs", "input"};
const std::initializer_list<const char*> kEntryOutputKeys{
    "output_modalities", "outputModalities", "response_modalities", "responseModalities", "outputs", "output"};
const std::initializer_list<const char*> kEntryFlowKeys{"modality", "modalities"};

void entryCollectStrings(const Json& value, QStringList& out)
{
    if (value.is_string())
        out.append(QString::fromStdString(value.get<std::string>()));
    else if (value.is_array() || value.is_object())
        for (const Json& element : value) entryCollectStrings(element, out);
}

void entrySpeechHints(const QString& text, CapabilitySet& set)
{
    if (stringContainsAny(text, {"xai-tts", "tts", "text-to-speech", "texttospeech", "text2speech", "speechgeneration",
                                 "voicegeneration", "cosyvoice", "chattts", "f5-tts", "wavenet", "neural2"}))
        entryAdd(set, C::textToSpeech);
    if (stringContainsAny(text, {"whisper", "stt", "speech-to-text", "speechtotext", "speech2text", "transcription",
                                 "transcribe", "funasr", "sensevoice", "chirp"}))
        entryAdd(set, C::speechToText);
}

std::optional<CapabilitySet> entryNameHints(const QString& name)
{
    if (stringContainsAny(name, {"gpt-image", "dall-e", "dalle", "flux", "stable-diffusion", "imagen", "midjourney",
                                 "sdxl", "cogview", "photomaker", "gemini-2.5-flash-image", "flash-image",
                                 "-image-preview", "kolors", "playground", "t2i", "sd-", "sd3", "banana"}))
        return CapabilitySet{C::image};
    if (stringContainsAny(name, {"sora", "veo", "runway", "luma", "kling", "wan2", "wan-video", "cogvideo",
                                 "hunyuan-video", "hunyuanvideo", "videocrafter", "animatediff", "t2v", "i2v"}))
        return CapabilitySet{C::video};
    if (stringContainsAny(name, {"tts", "text-to-speech", "cosyvoice", "chattts", "wavenet", "neural2"}))
        return CapabilitySet{C::textToSpeech};
    if (stringContainsAny(name, {"whisper", "transcribe", "speech-to-text", "funasr", "sensevoice", "chirp"}))
        return CapabilitySet{C::speechToText};
    if (stringContainsAny(name, {"gpt-", "chatgpt-", "codex", "o1", "o3", "o4", "o5"})) return CapabilitySet{C::text};
    return std::nullopt;
}

CapabilitySet entryKeywordCapabilities(const QString& text)
{
    CapabilitySet set;
    if (stringContainsAny(text, {"embed", "embedding", "rerank", "similarity"})) entryAdd(set, C::other);
    if (stringContainsAny(text, {"moderation", "omni-moderation", "safety", "guardrail"})) entryAdd(set, C::moderation);
    if (stringContainsAny(text, {"dall-e",
                                 "dalle",
                                 "gpt-image",
                                 "grok-imagine-image",
                                 "imagine-image",
                                 "imagen",
                                 "flux",
                                 "stable-diffusion",
                                 "image-generation",
                                 "text-to-image",
                                 "txt2img",
                                 "->image",
                                 "cogview",
                                 "sdxl",
                                 "midjourney",
                                 "photomaker",
                                 "gemini-2.5-flash-image",
                                 "flash-image",
                                 "-image-preview",
                                 "kolors",
                                 "playground",
                                 "t2i",
                                 "sd-",
                                 "sd3",
                                 "banana"}))
        entryAdd(set, C::image);
    if (stringContainsAny(text, {"sora",          "veo",
                                 "runway",        "grok-imagine-video",
                                 "imagine-video", "video-generation",
                                 "text-to-video", "image-to-video",
                                 "->video",       "luma",
                                 "kling",         "wan2",
                                 "wan-video",     "cogvideo",
                                 "hunyuan-video", "hunyuanvideo",
                                 "videocrafter",  "animatediff",
                                 "t2v",           "i2v"}))
        entryAdd(set, C::video);
    entrySpeechHints(text, set);
    if (!entryHasSpeech(set) &&
        stringContainsAny(text, {"audio", "speech", "voice", "realtime", "live", "->audio", "cosyvoice", "sensevoice",
                                 "funasr", "gpt-sovits", "chattts", "f5-tts"}))
        entryAdd(set, C::audio);
    if (set.isEmpty() &&
        stringContainsAny(text, {"-instruct", "-chat",   "-it",      "-coder",     "-preview", "-tuned", "text",
                                 "chat",      "gpt",     "grok",     "deepseek",   "llama",    "qwen",   "mistral",
                                 "gemini",    "claude",  "reason",   "completion", "->text",   "gemma",  "phi",
                                 "yi-",       "command", "internlm", "solar",      "glm-"}))
        entryAdd(set, C::text);
    return set;
}

CapabilitySet entryModalityTextCapabilities(const QString& text)
{
    CapabilitySet set;
    if (stringContainsAny(text, {"xai-tts", "tts", "text-to-speech", "texttospeech", "text2speech", "speechgeneration",
                                 "voicegeneration"}))
        entryAdd(set, C::textToSpeech);
    if (stringContainsAny(
            text, {"whisper", "stt", "speech-to-text", "speechtotext", "speech2text", "transcription", "transcribe"}))
        entryAdd(set, C::speechToText);
    if (stringContainsAny(text, {"embed", "embedding", "rerank", "similarity"})) entryAdd(set, C::other);
    if (stringContainsAny(text, {"moderation", "safety", "guardrail"})) entryAdd(set, C::moderation);
    if (text.contains(QLatin1String("image"))) entryAdd(set, C::image);
    if (text.contains(QLatin1String("video"))) entryAdd(set, C::video);
    if (stringContainsAny(text, {"three_d", "three-d", "3d", "mesh", "pointcloud"})) entryAdd(set, C::other);
    if (!entryHasSpeech(set) && stringContainsAny(text, {"audio", "speech", "voice"})) entryAdd(set, C::audio);
    if (!entryHasSpeech(set) && stringContainsAny(text, {"text", "chat"})) entryAdd(set, C::text);
    entryDropAudioAndText(set);
    return set;
}

CapabilitySet entryModalityValueCapabilities(const Json& value)
{
    return entryModalityTextCapabilities(collectModalityStrings(value).join(QLatin1Char(' ')).toLower());
}

CapabilitySet entryFlowCapabilities(const QString& raw)
{
    const QString text = raw.toLower();
    const qsizetype arrow = text.indexOf(QLatin1String("->"));
    if (arrow < 0) return entryModalityTextCapabilities(text);
    const QString input = text.left(arrow);
    const QString output = text.mid(arrow + 2);
    if (stringContainsAny(input, {"text", "prompt"}) && stringContainsAny(output, {"audio", "speech", "voice"}))
        return {C::textToSpeech};
    if (stringContainsAny(input, {"audio", "speech", "voice"}) &&
        stringContainsAny(output, {"text", "transcript", "caption"}))
        return {C::speechToText};
    return entryModalityTextCapabilities(output);
}

CapabilitySet entryModalityFieldCapabilities(const Json& entry)
{
    CapabilitySet set;
    const QList<Json> outputs = entryFieldValues(entry, kEntryOutputKeys);
    if (!outputs.isEmpty()) {
        for (const Json& value : outputs)
            for (C capability : entryModalityValueCapabilities(value)) entryAdd(set, capability);
        if (set.isEmpty()) set.append(C::other);
        return set;
    }
    for (const Json& value : entryFieldValues(entry, kEntryFlowKeys))
        for (const QString& text : collectModalityStrings(value))
            for (C capability : entryFlowCapabilities(text)) entryAdd(set, capability);
    return set;
}

}  // namespace

QStringList collectModalityStrings(const Json& value, const std::optional<QString>& key)
{
    if (value.is_string()) return {QString::fromStdString(value.get<std::string>())};
    if (value.is_boolean()) return value.get<bool>() && key ? QStringList{*key} : QStringList{};
    QStringList strings;
    if (value.is_array())
        for (const Json& element : value) strings += collectModalityStrings(element);
    else if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it)
            strings += collectModalityStrings(*it, QString::fromStdString(it.key()));
    return strings;
}

QStringList modelInputModalities(const Json& entry)
{
    QStringList strings;
    for (const Json& value : entryFieldValues(entry, kEntryInputKeys)) strings += collectModalityStrings(value);
    if (strings.isEmpty()) return {QStringLiteral("text")};
    strings.removeDuplicates();
    std::sort(strings.begin(), strings.end());
    return strings;
}

QList<PluginAIProviderModelCapability> inferCapabilities(const Json& entry, const QString& id,
                                                         const QString& displayName)
{
    if (auto table = builtInModelCapabilities(id)) return orderedCapabilities(*table);
    const QString name = (id + QLatin1Char(' ') + displayName).toLower();
    QStringList entryStrings{id, displayName};
    entryCollectStrings(entry, entryStrings);
    const QString entryText = entryStrings.join(QLatin1Char(' ')).toLower();

    CapabilitySet set;
    if (stringContainsAny(name, {"embed", "embedding", "rerank", "similarity"}))
        set = {C::other};
    else if (stringContainsAny(name, {"moderation", "safety", "guardrail"}))
        set = {C::moderation};
    else if (auto hints = entryNameHints(name))
        set = *hints;
    else {
        set = entryModalityFieldCapabilities(entry);
        if (!set.isEmpty())
            entrySpeechHints(entryText, set);
        else
            set = entryKeywordCapabilities(entryText);
    }
    entryDropAudioAndText(set);
    if (set.isEmpty()) set = {C::text};
    return orderedCapabilities(set);
}

}  // namespace PluginAIModelEntryCapabilities
