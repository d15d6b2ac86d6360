#include "ai/PluginAIProviderProxyAuthorizer.h"

#include <atomic>

namespace {
std::atomic<PluginAIProviderProxyAuthorizer*> installedProxyAuthorizer{nullptr};
}  // namespace

PluginAIProviderProxyAuthorizer& PluginAIProviderProxyAuthorizer::shared()
{
    static PluginAIProviderProxyAuthorizer refusing;
    PluginAIProviderProxyAuthorizer* authorizer = installedProxyAuthorizer.load();
    return authorizer ? *authorizer : refusing;
}

void PluginAIProviderProxyAuthorizer::install(PluginAIProviderProxyAuthorizer* authorizer)
{
    installedProxyAuthorizer.store(authorizer);
}
