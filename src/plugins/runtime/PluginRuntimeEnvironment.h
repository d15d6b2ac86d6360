#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "access/ToastPresenter.h"
#include "plugins/model/PluginPermission.h"
#include "plugins/runtime/PluginFilePanels.h"
#include "actions/ActionContext.h"

// What plug-in scripts reach of the rest of the system, in one replaceable place: tests install
// a fake, the application keeps the default, which uses the settings store, the pasteboard layer
// and the toast presenter. Every member may be called from a plug-in host's thread.
class PluginRuntimeEnvironment {
public:
    virtual ~PluginRuntimeEnvironment() = default;
    static PluginRuntimeEnvironment& shared();
    static void install(PluginRuntimeEnvironment* environment);  // nullptr: the default; not owned

    virtual std::optional<QString> pluginConfigurationValue(const QString& key, const QString& pluginIdentifier,
                                                            bool isSecure);
    virtual void setPluginConfigurationValue(const QString& value, const QString& key, const QString& pluginIdentifier,
                                             bool isSecure);

    // Queued to the main thread; returns at once.
    virtual void writeClipboardText(const QString& text);
    // Queued to the main thread; `done` runs there after the text was handed over.
    virtual void pasteText(const QString& text, std::function<void()> done);
    // Waits for the main thread (a plug-in host may wait for it; the main thread never waits for
    // a host).
    virtual QString clipboardText();
    virtual bool writeImage(const QByteArray& bytes, const std::optional<QString>& mimeType,
                            const std::optional<QString>& fileName, bool fileBacked);
    // Queued to the main thread.
    virtual void showToast(ToastKind kind, const std::optional<QString>& title, const QString& message, double duration,
                           const NotificationPosition& position);
    virtual QSizeF mainScreenSize();

    // The per-host consent of the network authorization; refuses until the application supplies it.
    virtual bool authorizeHost(const QString& pluginIdentifier, const QUrl& url, const QString& callName,
                               const std::optional<QVariantMap>& details);
    // The plug-in manager's idle check of the plug-in's host, after the delay.
    virtual void scheduleIdleHostRelease(const QString& pluginIdentifier, double delaySeconds);

    // Set by the application: the network consent and the plug-in manager's idle check.
    std::function<bool(const QString&, const QUrl&, const QString&, const std::optional<QVariantMap>&)>
        authorizeHostHandler;
    std::function<void(const QString&, double)> idleHostReleaseHandler;

    // File panels and the desktop. The open panel waits for the main thread (a plug-in host may
    // wait for it); the others are queued to it and return at once.
    virtual std::optional<QStringList> runOpenPanel(const PluginOpenPanelRequest& request);
    virtual void beginSavePanel(const PluginSavePanelRequest& request,
                                std::function<void(std::optional<QString>)> done);
    virtual void openURL(const QUrl& url);
    virtual void openURLWithApplication(const QUrl& url, const QString& applicationDesktopEntry);
    virtual std::optional<QString> applicationForIdentifier(const QString& bundleIdentifier);
    // Set by the plug-in windows: holds off (true) or allows again (false) the outside-click
    // closing of the plug-in's interface windows while a panel is up. Main thread.
    std::function<void(const QString& pluginIdentifier, bool suppress)> outsideClickSuppressionHandler;
    // The manifest permissions of the plug-in as installed now; none when it is not installed.
    virtual std::optional<QList<PluginPermission>> installedPluginPermissions(const QString& pluginIdentifier);
    // Interface windows and the loading indicator. The window identifier is chosen on the main
    // thread (the caller waits for it); the rest is queued there. Without handlers nothing shows.
    virtual QString existingInterfaceWindowID(const QString& pluginIdentifier);
    virtual void displayInterface(const QString& pluginIdentifier, const QString& htmlPath, const QVariantMap& options,
                                  const QString& windowID, const ActionContext& context);
    virtual void evaluateInInterface(const QString& windowID, const QString& script);
    virtual void closeInterface(const QString& windowID);
    virtual void showLoadingIndicator(const NotificationPosition& position);
    virtual void hideLoadingIndicator();
    struct InterfaceHandlers {
        std::function<QString(const QString&)> existingWindowID;
        std::function<void(const QString&, const QString&, const QVariantMap&, const QString&, const ActionContext&)>
            display;
        std::function<void(const QString&, const QString&)> evaluate;
        std::function<void(const QString&)> close;
        std::function<void(const NotificationPosition&)> showLoadingIndicator;
        std::function<void()> hideLoadingIndicator;
    };
    InterfaceHandlers interfaceHandlers;
    // Whether the plug-in as installed now declares the key a secure setting: a secret is read only
    // when this confirms what the host's manifest says.
    virtual bool isSecureConfigurationKey(const QString& pluginIdentifier, const QString& key);
};
