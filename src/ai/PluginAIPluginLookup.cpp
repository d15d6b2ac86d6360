#include "ai/PluginAIPluginLookup.h"

#include <atomic>

namespace {
std::atomic<PluginAIPluginLookup*> installedPluginLookup{nullptr};
}  // namespace

PluginAIPluginLookup& PluginAIPluginLookup::shared()
{
    static PluginAIPluginLookup none;
    PluginAIPluginLookup* lookup = installedPluginLookup.load();
    return lookup ? *lookup : none;
}

void PluginAIPluginLookup::install(PluginAIPluginLookup* lookup)
{
    installedPluginLookup.store(lookup);
}
