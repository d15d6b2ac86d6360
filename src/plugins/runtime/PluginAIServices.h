#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "ai/model/PluginAIChatRequestContext.h"
#include "ai/model/PluginAIProxyError.h"

// What the runtime needs of the AI side, which sits above it: the provider proxy, its media
// operations and the registries. The application installs the real one; until then every call
// fails with an error of kind unknown and the listings are empty. May be called from any thread.
class PluginAIServices {
public:
    virtual ~PluginAIServices() = default;
    static PluginAIServices& shared();
    static void install(PluginAIServices* services);  // nullptr: the default; not owned

    // Synchronous; may wait for the user's consent. Throws PluginAIProxyError.
    virtual PluginAIChatRequestContext prepareChatRequest(const QString& pluginIdentifier, const QVariantMap& options,
                                                          bool isStreaming);
    virtual QCoro::Task<QVariantMap> performChatRequest(PluginAIChatRequestContext context, bool retryAllowed);
    virtual PluginAIProxyError makeHTTPError(const QByteArray& body, int statusCode, const QString& text,
                                             const PluginAIChatRequestContext& context);

    virtual QCoro::Task<QVariantMap> generateImage(QString pluginIdentifier, QVariantMap options);
    virtual QCoro::Task<QVariantMap> generateVideo(QString pluginIdentifier, QVariantMap options);
    virtual QCoro::Task<QVariantMap> textToSpeech(QString pluginIdentifier, QVariantMap options);
    virtual QCoro::Task<QVariantMap> speechToText(QString pluginIdentifier, QVariantMap options, QUrl audioFile,
                                                  QByteArray audio);

    virtual QVariantList providerProfiles(const QStringList& declaredHosts);
    virtual QVariantList imageModels();

    // The error a call gives while the AI side is missing.
    static PluginAIProxyError unavailable(const char* callName);
};

// The AI response bubbles, which live above the runtime. Main thread only. Until the application
// installs the bubble manager a session ends as soon as it is shown, so it never keeps a host.
class PluginAIResponseBubbles {
public:
    using EventHandler = std::function<void(const QVariantMap& event)>;

    virtual ~PluginAIResponseBubbles() = default;
    static PluginAIResponseBubbles& shared();
    static void install(PluginAIResponseBubbles* bubbles);  // nullptr: the default; not owned

    virtual void showSession(const QString& sessionIdentifier, const QString& pluginIdentifier,
                             const QString& pluginName, const std::optional<QPointF>& anchor,
                             const QVariantMap& options, EventHandler handler);
    // Unknown sessions are ignored.
    virtual void updateSession(const QString& sessionIdentifier, const QVariantMap& options);
    // Closes the session's bubble without telling the script.
    virtual void closeSession(const QString& sessionIdentifier);
};
