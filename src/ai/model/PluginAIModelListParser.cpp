#include "ai/model/PluginAIModelListParser.h"

#include "ai/model/PluginAIModelEntryCapabilities.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace PluginAIModelListParser {

namespace {

// Provider answers are outside input: nesting deeper than this is not searched.
constexpr int kModelListMaxDepth = 64;

std::optional<QString> modelListText(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QList<Json>> modelListEntriesOf(const Json& value, int depth)
{
    if (depth > kModelListMaxDepth) return std::nullopt;
    if (value.is_array()) {
        QList<Json> objects;
        for (const Json& element : value)
            if (element.is_object()) objects.append(element);
        if (objects.isEmpty()) return std::nullopt;
        return objects;
    }
    if (value.is_object()) {
        QList<Json> entries;
        for (const Json& member : value) {
            if (member.is_object() && looksLikeModelEntry(member))
                entries.append(member);
            else if (auto inner = modelListEntriesOf(member, depth + 1))
                entries += *inner;
        }
        if (entries.isEmpty()) return std::nullopt;
        return entries;
    }
    return std::nullopt;
}

void modelListDeepSearch(const Json& value, QList<Json>& out, int depth)
{
    if (depth > kModelListMaxDepth) return;
    if (value.is_object() && looksLikeModelEntry(value)) {
        out.append(value);
        return;
    }
    if (value.is_object() || value.is_array())
        for (const Json& member : value) modelListDeepSearch(member, out, depth + 1);
}

PluginAIProviderModelSummary modelListSummary(const char* id, const char* name,
                                              PluginAIProviderModelCapability capability, const char* modality,
                                              const std::optional<QString>& owner)
{
    return {QString::fromLatin1(id),
            QString::fromLatin1(name),
            {capability},
            {QString::fromLatin1(modality)},
            owner,
            std::nullopt};
}

}  // namespace

bool looksLikeModelEntry(const Json& object)
{
    if (!object.is_object()) return false;
    if (!modelListText(object, "id") && !modelListText(object, "slug") && !modelListText(object, "name")) return false;
    static const char* const markers[] = {"architecture",     "capabilities", "created",          "description",
                                          "displayName",      "display_name", "input_modalities", "inputModalities",
                                          "max_tokens",       "modalities",   "modality",         "output_modalities",
                                          "outputModalities", "ownedBy",      "owned_by",         "pricing",
                                          "priority",         "slug",         "visibility"};
    for (const char* marker : markers)
        if (object.contains(marker)) return true;
    return false;
}

QList<Json> extractModelEntries(const Json& answer)
{
    if (answer.is_object()) {
        for (const char* key : {"data", "models", "model_specs", "modelSpecs", "available_models", "availableModels",
                                "items", "results"}) {
            auto it = answer.find(key);
            if (it == answer.end()) continue;
            if (auto entries = modelListEntriesOf(*it, 1)) return *entries;
        }
    }
    if (auto entries = modelListEntriesOf(answer, 0)) return *entries;
    QList<Json> found;
    modelListDeepSearch(answer, found, 0);
    return found;
}

std::optional<QDateTime> parseCreatedDate(const Json* value)
{
    std::optional<double> seconds;
    if (value && value->is_number())
        seconds = value->get<double>();
    else if (value && value->is_string()) {
        static const QRegularExpression decimal(
            QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
        const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
        if (decimal.match(text).hasMatch()) seconds = text.toDouble();
    }
    // Dates beyond any calendar are no dates.
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 1e13) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
}

qint64 parsePriority(const Json* value)
{
    if (value && value->is_number_integer()) return value->get<qint64>();
    if (value && value->is_number_unsigned())
        return value->get<quint64>() > quint64(LLONG_MAX) ? 10000 : value->get<qint64>();
    if (value && value->is_number_float()) {
        const double d = value->get<double>();
        if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) return qint64(d);
        return 10000;
    }
    if (value && value->is_string()) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
        bool ok = false;
        const qint64 parsed = text.toLongLong(&ok);
        if (integer.match(text).hasMatch() && ok) return parsed;
    }
    return 10000;
}

std::optional<ParsedEntry> parseModelEntry(const Json& entry, bool codexAccount)
{
    if (!entry.is_object()) return std::nullopt;
    std::optional<QString> id;
    static const char* const codexIdKeys[] = {"slug", "id", "name"};
    static const char* const otherIdKeys[] = {"id", "name", "slug"};
    for (const char* key : codexAccount ? codexIdKeys : otherIdKeys)
        if ((id = modelListText(entry, key))) break;
    if (!id) return std::nullopt;
    std::optional<QString> name;
    for (const char* key : {"name", "display_name", "displayName"})
        if ((name = modelListText(entry, key))) break;
    const QString displayName = name.value_or(*id);
    ParsedEntry parsed;
    parsed.id = *id;
    auto created = entry.find("created");
    auto priority = entry.find("priority");
    parsed.priority = parsePriority(priority == entry.end() ? nullptr : &*priority);
    std::optional<QString> owner = modelListText(entry, "owned_by");
    if (!owner) owner = modelListText(entry, "ownedBy");
    parsed.summary = {*id,
                      displayName,
                      PluginAIModelEntryCapabilities::inferCapabilities(entry, *id, displayName),
                      PluginAIModelEntryCapabilities::modelInputModalities(entry),
                      owner,
                      parseCreatedDate(created == entry.end() ? nullptr : &*created)};
    return parsed;
}

QList<PluginAIProviderModelSummary> parseModelList(const Json& answer, bool codexAccount)
{
    QList<ParsedEntry> parsed;
    for (const Json& entry : extractModelEntries(answer))
        if (auto one = parseModelEntry(entry, codexAccount)) parsed.append(std::move(*one));
    std::stable_sort(parsed.begin(), parsed.end(), [codexAccount](const ParsedEntry& a, const ParsedEntry& b) {
        if (codexAccount && a.priority != b.priority) return a.priority < b.priority;
        return a.id.compare(b.id, Qt::CaseInsensitive) < 0;
    });
    QList<PluginAIProviderModelSummary> models;
    QSet<QString> seen;
    for (const auto& entry : parsed) {
        if (seen.contains(entry.id)) continue;
        seen.insert(entry.id);
        models.append(entry.summary);
    }
    return models;
}

QList<PluginAIProviderModelSummary> builtInExtraModels(const PluginAIProviderProfile& profile)
{
    const QString key = normalizeIdentifierKey(profile.credentialProviderIdentifier);
    if (key != QLatin1String("xai") && key != QLatin1String("xaioauth")) return {};
    using C = PluginAIProviderModelCapability;
    const auto owner = std::optional<QString>(profile.displayName);
    return {
        modelListSummary("grok-imagine-image", "xAI Grok Imagine (image)", C::image, "text", owner),
        modelListSummary("grok-imagine-image-quality", "xAI Grok Imagine Quality (image)", C::image, "text", owner),
        modelListSummary("grok-imagine-video", "xAI Grok Imagine", C::video, "text", owner),
        modelListSummary("grok-imagine-video-1.5-preview", "xAI Grok Imagine 1.5 Preview", C::video, "text", owner),
        modelListSummary("xai-tts", "xAI TTS", C::textToSpeech, "text", owner),
        modelListSummary("grok-stt", "xAI Grok STT", C::speechToText, "audio", owner),
    };
}

const QStringList& codexFallbackModelIDs()
{
    static const QStringList ids{"gpt-5.5", "gpt-5.4-mini", "gpt-5.4", "gpt-5.3-codex", "gpt-5.3-codex-spark"};
    return ids;
}

QList<PluginAIProviderModelSummary> codexFallbackModels()
{
    QList<PluginAIProviderModelSummary> models;
    for (const QString& id : codexFallbackModelIDs())
        models.append(
            {id, id, {PluginAIProviderModelCapability::text}, {QStringLiteral("text")}, std::nullopt, std::nullopt});
    return models;
}

QList<PluginAIProviderModelCapability> applyCapabilityOverrides(
    const QList<PluginAIProviderModelCapability>& capabilities, const QString& id, const QString& displayName)
{
    const QString text = (id + QLatin1Char(' ') + displayName).toLower();
    if (text.contains(QLatin1String("xai-tts"))) return {PluginAIProviderModelCapability::textToSpeech};
    if (text.contains(QLatin1String("grok-stt"))) return {PluginAIProviderModelCapability::speechToText};
    return orderedCapabilities(capabilities);
}

QList<PluginAIProviderModelSummary> mergeModelSummaries(const QList<PluginAIProviderModelSummary>& models)
{
    QList<PluginAIProviderModelSummary> prepared;
    for (auto model : models) {
        const QString id = model.id.trimmed();
        QString name = model.displayName.trimmed();
        if (name.isEmpty()) name = id;
        if (model.capabilities.isEmpty()) model.capabilities = {PluginAIProviderModelCapability::other};
        model.capabilities = applyCapabilityOverrides(model.capabilities, id, name);
        prepared.append(model);
    }
    return mergeAvailableModelSummaries(prepared);
}

}  // namespace PluginAIModelListParser
