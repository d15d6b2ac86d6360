#pragma once

#include "actions/ScriptingEngine.h"
#include "core/PlatformBridge.h"

#include <functional>

// The host services the core module reaches through its registry: clipboard, opening, paste-back,
// toasts, the image window, the loading indicator, export and plug-in windows. Any thread; the
// user-visible work runs on the main thread.
class DesktopPlatformBridge : public QuivyxCore::PlatformBridge, public QuivyxCore::ScriptingCapable {
public:
    // The plug-in window manager registers its handlers here; until then plug-in windows are not shown.
    struct PluginWindowHandlers {
        std::function<void(const QString& pluginIdentifier, const QString& htmlFilePath, const QVariantMap& options,
                           const std::optional<QString>& windowIdentifier, const QuivyxCore::ActionContext& context)>
            show;
        std::function<void(const QString& pluginIdentifier, const QString& script)> evaluate;
        std::function<void(const QString& pluginIdentifier)> close;
    };
    static void setPluginWindowHandlers(PluginWindowHandlers handlers);

    void writeToClipboard(const QString& text) override;
    std::optional<QString> getClipboard() override;
    void openURL(const QUrl& url) override;
    void openFile(const QString& path) override;
    void pasteText(const QString& text) override;
    void showNotification(const QString& message, const std::optional<QPointF>& position) override;
    void showImage(const QByteArray& imageData, const QString& title, const std::optional<QPointF>& position) override;
    void showLoadingIndicator(const std::optional<QPointF>& position) override;
    void hideLoadingIndicator() override;
    void exportFile(const QByteArray& data, const QString& suggestedFileName) override;
    void displayUI(const QString& pluginIdentifier, const QString& htmlFilePath, const QVariantMap& options,
                   const std::optional<QString>& windowIdentifier, bool floating,
                   const std::optional<QuivyxCore::ActionContext>& context) override;
    void postMessageToUI(const QString& pluginIdentifier, const QVariantMap& message) override;
    void closeUI(const QString& pluginIdentifier) override;
    QRectF mainScreenFrame() const override;
    bool isSandboxed() const override;

    std::optional<QString> runAppleScript(const QString& source, const QMap<QString, QString>& parameters) override;
    QString runShellScript(const QString& script, const QMap<QString, QString>& parameters) override;

    // "~" and "~/…" below the home folder; other paths unchanged.
    static QString expandTilde(const QString& path);
    // The script that hands a message to a plug-in page; throws when the message has no JSON form.
    static QString receiveMessageScript(const QVariantMap& message);

    ScriptingEngine scriptingEngine;
};
