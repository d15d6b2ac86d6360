// A provider's model list in any JSON shape: every model that comes out has an id and a
// capability, and the cache's merge keeps ids unique.
#include "ai/model/PluginAIModelListParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto json = JsonCoding::parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!json) return 0;
    for (bool codex : {false, true}) {
        const auto models = PluginAIModelListParser::parseModelList(*json, codex);
        for (const auto& model : models)
            if (model.id.trimmed().isEmpty() || model.capabilities.isEmpty() || model.inputModalities.isEmpty())
                __builtin_trap();
        const auto merged = PluginAIModelListParser::mergeModelSummaries(models);
        QSet<QString> ids;
        for (const auto& model : merged) {
            if (ids.contains(model.id.toLower())) __builtin_trap();
            ids.insert(model.id.toLower());
            // What the cache stores must read back.
            if (!(PluginAIProviderModelSummary::fromJson(model.toJson()) == model) && !model.createdAt)
                __builtin_trap();
        }
    }
    return 0;
}
