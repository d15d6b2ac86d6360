#include "plugins/runtime/PluginAIServices.h"

#include <atomic>

#include "plugins/runtime/PluginAPI.h"

namespace {
std::atomic<PluginAIServices*> g_installedAIServices{nullptr};
std::atomic<PluginAIResponseBubbles*> g_installedAIResponseBubbles{nullptr};
}  // namespace

PluginAIServices& PluginAIServices::shared()
{
    static PluginAIServices fallback;
    PluginAIServices* installed = g_installedAIServices.load();
    return installed ? *installed : fallback;
}

void PluginAIServices::install(PluginAIServices* services)
{
    g_installedAIServices.store(services);
}

PluginAIProxyError PluginAIServices::unavailable(const char* callName)
{
    return PluginAIProxyError(QStringLiteral("'%1' is not available on this system.").arg(QLatin1String(callName)));
}

PluginAIChatRequestContext PluginAIServices::prepareChatRequest(const QString&, const QVariantMap&, bool isStreaming)
{
    throw unavailable(isStreaming ? "aiChatStream" : "aiChat");
}

QCoro::Task<QVariantMap> PluginAIServices::performChatRequest(PluginAIChatRequestContext, bool)
{
    throw unavailable("aiChat");
    co_return {};
}

PluginAIProxyError PluginAIServices::makeHTTPError(const QByteArray& body, int statusCode, const QString& text,
                                                   const PluginAIChatRequestContext& context)
{
    return PluginAIProxyError::fromHTTPFailure(context.provider.displayName + QStringLiteral(" returned HTTP ") +
                                                   QString::number(statusCode) + QStringLiteral(". ") + text.left(500),
                                               statusCode, body, context.provider.identifier,
                                               context.provider.displayName);
}

QCoro::Task<QVariantMap> PluginAIServices::generateImage(QString, QVariantMap)
{
    throw unavailable("aiImageGenerate");
    co_return {};
}

QCoro::Task<QVariantMap> PluginAIServices::generateVideo(QString, QVariantMap)
{
    throw unavailable("aiVideoGenerate");
    co_return {};
}

QCoro::Task<QVariantMap> PluginAIServices::textToSpeech(QString, QVariantMap)
{
    throw unavailable("aiTextToSpeech");
    co_return {};
}

QCoro::Task<QVariantMap> PluginAIServices::speechToText(QString, QVariantMap, QUrl, QByteArray)
{
    throw unavailable("aiSpeechToText");
    co_return {};
}

QVariantList PluginAIServices::providerProfiles(const QStringList&)
{
    return {};
}

QVariantList PluginAIServices::imageModels()
{
    return {};
}

PluginAIResponseBubbles& PluginAIResponseBubbles::shared()
{
    static PluginAIResponseBubbles fallback;
    PluginAIResponseBubbles* installed = g_installedAIResponseBubbles.load();
    return installed ? *installed : fallback;
}

void PluginAIResponseBubbles::install(PluginAIResponseBubbles* bubbles)
{
    g_installedAIResponseBubbles.store(bubbles);
}

void PluginAIResponseBubbles::showSession(const QString& sessionIdentifier, const QString& pluginIdentifier,
                                          const QString&, const std::optional<QPointF>&, const QVariantMap&,
                                          EventHandler)
{
    PluginAPI::unregisterNativeInteractiveSession(QStringLiteral("aiBubble"), sessionIdentifier, pluginIdentifier);
}

void PluginAIResponseBubbles::updateSession(const QString&, const QVariantMap&) {}

void PluginAIResponseBubbles::closeSession(const QString&) {}
