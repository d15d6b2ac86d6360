#include "app/DesktopPlatformBridge.h"

#include "access/ClipboardMonitorSuppression.h"
#include "access/PasteboardWriter.h"
#include "feedback/ImageToastSession.h"
#include "feedback/NotificationManager.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QWidget>

namespace {
DesktopPlatformBridge::PluginWindowHandlers& bridgePluginWindowHandlers()
{
    static DesktopPlatformBridge::PluginWindowHandlers handlers;
    return handlers;
}

void bridgeOnMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

NotificationPosition bridgePlacement(const std::optional<QPointF>& position)
{
    return position ? NotificationPosition::relativeTo(QRectF(*position, QSizeF())) : NotificationPosition::topRight;
}

void bridgeInfoToast(const QString& message, NotificationPosition position)
{
    NotificationManager::shared().showToast(std::nullopt, message, NotificationManager::AlertStyle::informational,
                                            NotificationManager::FeedbackSeverity::info, 2.0, position);
}
}  // namespace

void DesktopPlatformBridge::setPluginWindowHandlers(PluginWindowHandlers handlers)
{
    bridgePluginWindowHandlers() = std::move(handlers);
}

void DesktopPlatformBridge::writeToClipboard(const QString& text)
{
    bridgeOnMain([text] {
        // Our own write is not a user's copy.
        ClipboardMonitorSuppression::shared().setCopyMonitorSuppressed(true);
        Pasteboard* pasteboard = Platform::current().pasteboard;
        if (!pasteboard) return;
        pasteboard->clearContents();
        pasteboard->setData(text.toUtf8(), PasteboardType::string);
    });
}

std::optional<QString> DesktopPlatformBridge::getClipboard()
{
    std::optional<QString> text;
    auto read = [&text] {
        if (Pasteboard* pasteboard = Platform::current().pasteboard)
            text = pasteboard->stringForType(PasteboardType::string);
    };
    if (QThread::currentThread() == qApp->thread())
        read();
    else
        QMetaObject::invokeMethod(qApp, read, Qt::BlockingQueuedConnection);
    return text;
}

void DesktopPlatformBridge::openURL(const QUrl& url)
{
    bridgeOnMain([url] {
        if (Workspace* workspace = Platform::current().workspace) workspace->openURL(url);
    });
}

QString DesktopPlatformBridge::expandTilde(const QString& path)
{
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

void DesktopPlatformBridge::openFile(const QString& path)
{
    openURL(QUrl::fromLocalFile(expandTilde(path)));
}

void DesktopPlatformBridge::pasteText(const QString& text)
{
    bridgeOnMain([text] { PasteboardWriter::pasteTextIntoActiveApp(text); });
}

void DesktopPlatformBridge::showNotification(const QString& message, const std::optional<QPointF>& position)
{
    bridgeOnMain([message, position] { bridgeInfoToast(message, bridgePlacement(position)); });
}

void DesktopPlatformBridge::showImage(const QByteArray& imageData, const QString& title,
                                      const std::optional<QPointF>& position)
{
    const QImage image = QImage::fromData(imageData);
    if (image.isNull()) return;
    bridgeOnMain([image, imageData, title, position] {
        NotificationManager::shared().showImageToast(image, title, imageData, ImageToastSession(), false,
                                                     bridgePlacement(position));
    });
}

void DesktopPlatformBridge::showLoadingIndicator(const std::optional<QPointF>& position)
{
    bridgeOnMain([position] { NotificationManager::shared().showLoadingIndicator(bridgePlacement(position)); });
}

void DesktopPlatformBridge::hideLoadingIndicator()
{
    bridgeOnMain([] { NotificationManager::shared().hideLoadingIndicator(); });
}

void DesktopPlatformBridge::exportFile(const QByteArray& data, const QString& suggestedFileName)
{
    bridgeOnMain([data, suggestedFileName] {
        // Floating windows drop to the normal level while the dialog is up, so it is not hidden.
        QList<QWidget*> lowered;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
                window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
                window->show();
                lowered << window;
            }
        }
        QFileDialog dialog(nullptr, QString(), suggestedFileName);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Choose a location to save the file."));
        dialog.selectFile(suggestedFileName);
        const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        for (QWidget* window : lowered) {
            window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            window->show();
        }
        if (!accepted) return;
        QSaveFile file(dialog.selectedFiles().first());
        const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
        const QString message = written ? QStringLiteral("File exported successfully!")
                                        : QStringLiteral("Failed to export file: ") + file.errorString();
        bridgeOnMain([message] { bridgeInfoToast(message, NotificationPosition::topRight); });
    });
}

void DesktopPlatformBridge::displayUI(const QString& pluginIdentifier, const QString& htmlFilePath,
                                      const QVariantMap& options, const std::optional<QString>& windowIdentifier,
                                      bool floating, const std::optional<QuivyxCore::ActionContext>& context)
{
    if (!context) return;
    bridgeOnMain([=, context = *context] {
        if (const auto& show = bridgePluginWindowHandlers().show)
            show(pluginIdentifier, htmlFilePath, options, windowIdentifier, context);
    });
}

QString DesktopPlatformBridge::receiveMessageScript(const QVariantMap& message)
{
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact);
    return QStringLiteral("window.__quivyx_receiveMessage(") + QString::fromUtf8(json) + QStringLiteral(");");
}

void DesktopPlatformBridge::postMessageToUI(const QString& pluginIdentifier, const QVariantMap& message)
{
    const QString script = receiveMessageScript(message);
    bridgeOnMain([pluginIdentifier, script] {
        if (const auto& evaluate = bridgePluginWindowHandlers().evaluate) evaluate(pluginIdentifier, script);
    });
}

void DesktopPlatformBridge::closeUI(const QString& pluginIdentifier)
{
    bridgeOnMain([pluginIdentifier] {
        if (const auto& close = bridgePluginWindowHandlers().close) close(pluginIdentifier);
    });
}

QRectF DesktopPlatformBridge::mainScreenFrame() const
{
    WindowServer* server = Platform::current().windowServer;
    if (!server) return {};
    const QList<ScreenInfo> screens = server->screens();
    return screens.isEmpty() ? QRectF() : screens.first().frame;
}

bool DesktopPlatformBridge::isSandboxed() const
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

std::optional<QString> DesktopPlatformBridge::runAppleScript(const QString& source,
                                                             const QMap<QString, QString>& parameters)
{
    return scriptingEngine.runAppleScript(source, parameters);
}

QString DesktopPlatformBridge::runShellScript(const QString& script, const QMap<QString, QString>& parameters)
{
    const std::optional<QString> output = scriptingEngine.runShellScript(script, parameters);
    if (!output) throw QuivyxError(QStringLiteral("The shell script could not be run."));
    return *output;
}
