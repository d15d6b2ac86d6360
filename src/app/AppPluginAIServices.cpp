#include "app/AppPluginAIServices.h"

#include "ai/PluginAIProviderProxy.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleManager.h"
#include "plugins/runtime/PluginAIServices.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

// The proxy's media operations are not built yet: they keep the runtime's unknown answers.
class ProxyPluginAIServices final : public PluginAIServices {
public:
    PluginAIChatRequestContext prepareChatRequest(const QString& pluginIdentifier, const QVariantMap& options,
                                                  bool isStreaming) override
    {
        return PluginAIProviderProxy::shared().prepareChatRequest(pluginIdentifier, options, isStreaming);
    }
    QCoro::Task<QVariantMap> performChatRequest(PluginAIChatRequestContext context, bool retryAllowed) override
    {
        auto performing = PluginAIProviderProxy::shared().performChatRequest(std::move(context), retryAllowed);
        co_return co_await performing;
    }
    PluginAIProxyError makeHTTPError(const QByteArray& body, int statusCode, const QString& text,
                                     const PluginAIChatRequestContext& context) override
    {
        return PluginAIProviderProxy::shared().makeHTTPError(body, statusCode, text, context);
    }
    QVariantList providerProfiles(const QStringList& declaredHosts) override
    {
        QVariantList profiles;
        for (const QVariantMap& profile : PluginAIProviderRegistry::shared().scriptProfileDictionaries(declaredHosts))
            profiles.append(profile);
        return profiles;
    }
};

class ManagerPluginAIResponseBubbles final : public PluginAIResponseBubbles {
public:
    ManagerPluginAIResponseBubbles()
    {
        auto release = [](const QString& sessionID, const QString& pluginID) {
            PluginAPI::unregisterNativeInteractiveSession(QStringLiteral("aiBubble"), sessionID, pluginID);
        };
        m_manager.onSessionReplaced = release;
        m_manager.onSessionEnded = [release](const QString& sessionID, const QString& pluginID) {
            release(sessionID, pluginID);
            PluginRuntimeEnvironment::shared().scheduleIdleHostRelease(pluginID, 0.5);
        };
    }
    void showSession(const QString& sessionIdentifier, const QString& pluginIdentifier, const QString& pluginName,
                     const std::optional<QPointF>& anchor, const QVariantMap& options, EventHandler handler) override
    {
        m_manager.showSession(sessionIdentifier, pluginIdentifier, pluginName, anchor, options, std::move(handler));
    }
    void updateSession(const QString& sessionIdentifier, const QVariantMap& options) override
    {
        m_manager.updateSession(sessionIdentifier, options);
    }
    void closeSession(const QString& sessionIdentifier) override
    {
        if (AIResponseBubbleController* controller = m_manager.controller(sessionIdentifier))
            controller->closeBubble(false);
    }

private:
    AIResponseBubbleManager m_manager;
};

}  // namespace

void AppPluginAIServices::install()
{
    static ProxyPluginAIServices services;
    PluginAIServices::install(&services);
    static ManagerPluginAIResponseBubbles* bubbles = new ManagerPluginAIResponseBubbles;
    PluginAIResponseBubbles::install(bubbles);
}
