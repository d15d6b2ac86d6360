#include "core/PluginAIConfiguration.h"

#include "core/CoreCoding.h"

namespace QuivyxCore {

namespace PluginAIUseCases {

namespace {
struct Alias {
    PluginAIUseCase useCase;
    std::initializer_list<const char*> words;
};
const Alias aliasTable[] = {
    {PluginAIUseCase::textGeneration,
     {"text", "chat", "completion", "textgeneration", "texttotext", "text2text", "conversation"}},
    {PluginAIUseCase::imageGeneration,
     {"image", "imagegeneration", "generateimage", "texttoimage", "text2image", "txt2img", "imagecreation"}},
    {PluginAIUseCase::vision, {"vision", "imageunderstanding", "imagetotext", "image2text", "ocr"}},
    {PluginAIUseCase::textToSpeech, {"tts", "texttospeech", "text2speech", "speechgeneration", "voicegeneration"}},
    {PluginAIUseCase::speechToText, {"stt", "speechtotext", "speech2text", "transcription", "transcribe"}},
    {PluginAIUseCase::videoGeneration, {"video", "videogeneration", "texttovideo", "text2video"}},
};

QString normalized(const QString& text)
{
    const QString lowered = text.trimmed().toLower();
    QString kept;
    kept.reserve(lowered.size());
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        char32_t c = lowered.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lowered.size() && lowered.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lowered.at(i), lowered.at(i + 1));
            width = 2;
        }
        if (QChar::isLetterOrNumber(c)) kept.append(lowered.mid(i, width));
        i += width - 1;
    }
    return kept;
}
}  // namespace

std::optional<PluginAIUseCase> fromAlias(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    const QString word = normalized(*text);
    for (const auto& alias : aliasTable) {
        for (const char* candidate : alias.words) {
            if (word == QLatin1String(candidate)) return alias.useCase;
        }
    }
    return std::nullopt;
}

PluginAIUseCase fromJson(const Json& json, const QString& path)
{
    const QString text = Coding::string(json, path);
    if (auto useCase = fromAlias(text)) return *useCase;
    Coding::throwDataCorrupted(path, QStringLiteral("Unsupported AI use case: ") + text);
}

}  // namespace PluginAIUseCases

PluginAIUseCase PluginAIConfiguration::resolvedUseCase() const
{
    if (role) return *role;
    if (useCase) return *useCase;
    return PluginAIUseCase::textGeneration;
}

bool PluginAIConfiguration::matchesKey(const QString& key) const
{
    if (providerKey && *providerKey == key) return true;
    return modelKey && *modelKey == key;
}

Json PluginAIConfiguration::toJson() const
{
    Json json = Json::object();
    if (role) json["role"] = Coding::encodeEnum(*role);
    if (useCase) json["useCase"] = Coding::encodeEnum(*useCase);
    if (providerKey) json["providerKey"] = providerKey->toStdString();
    if (modelKey) json["modelKey"] = modelKey->toStdString();
    return json;
}

PluginAIConfiguration PluginAIConfiguration::fromJson(const Json& json, const QString& path)
{
    using namespace Coding;
    requireObject(json, path);
    PluginAIConfiguration config;
    if (const Json* v = optional(json, "role")) config.role = PluginAIUseCases::fromJson(*v, join(path, "role"));
    if (const Json* v = optional(json, "useCase"))
        config.useCase = PluginAIUseCases::fromJson(*v, join(path, "useCase"));
    config.providerKey = optionalString(json, "providerKey", path);
    config.modelKey = optionalString(json, "modelKey", path);
    return config;
}

}  // namespace QuivyxCore
