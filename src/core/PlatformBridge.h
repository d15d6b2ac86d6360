#pragma once

#include "core/ActionContext.h"

#include <QByteArray>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace QuivyxCore {

// The desktop services the host application offers the core module. The host registers one
// implementation with PlatformBridgeProvider at launch; every operation may be called from any
// thread, and the user-visible ones return at once and do their work on the main thread.
class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    virtual void writeToClipboard(const QString& text) = 0;
    virtual std::optional<QString> getClipboard() = 0;
    virtual void openURL(const QUrl& url) = 0;
    virtual void openFile(const QString& path) = 0;
    virtual void pasteText(const QString& text) = 0;
    virtual void showNotification(const QString& message, const std::optional<QPointF>& position) = 0;
    virtual void showImage(const QByteArray& imageData, const QString& title,
                           const std::optional<QPointF>& position) = 0;
    virtual void showLoadingIndicator(const std::optional<QPointF>& position) = 0;
    virtual void hideLoadingIndicator() = 0;
    virtual void exportFile(const QByteArray& data, const QString& suggestedFileName) = 0;
    virtual void displayUI(const QString& pluginIdentifier, const QString& htmlFilePath, const QVariantMap& options,
                           const std::optional<QString>& windowIdentifier, bool floating,
                           const std::optional<ActionContext>& context) = 0;
    // Throws when the message cannot be serialised.
    virtual void postMessageToUI(const QString& pluginIdentifier, const QVariantMap& message) = 0;
    virtual void closeUI(const QString& pluginIdentifier) = 0;

    virtual QRectF mainScreenFrame() const = 0;
    virtual bool isSandboxed() const = 0;
};

// Running scripts on the host.
class ScriptingCapable {
public:
    virtual ~ScriptingCapable() = default;

    // The script's result text, none on any error.
    virtual std::optional<QString> runAppleScript(const QString& source, const QMap<QString, QString>& parameters) = 0;
    // The trimmed output; a launch failure throws.
    virtual QString runShellScript(const QString& script, const QMap<QString, QString>& parameters) = 0;
};

// Reading and writing the values of plug-in settings.
class PluginConfigurationStorage {
public:
    virtual ~PluginConfigurationStorage() = default;

    virtual std::optional<QString> value(const QString& key, const QString& pluginIdentifier, bool isSecret) = 0;
    virtual void setValue(const QString& value, const QString& key, const QString& pluginIdentifier, bool isSecret) = 0;
};

}  // namespace QuivyxCore
