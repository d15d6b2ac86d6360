#include "app/AppDelegate.h"

#include "ai/PluginAIProviderCredentialStore.h"
#include "diagnostics/LogManager.h"
#include "feedback/NotificationManager.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/QuivyxError.h"
#include "plugins/PluginSourceCloudShareService.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>

void AppDelegate::registerEntryPointObservers()
{
    QPointer<AppDelegate> self(this);
    m_observers << NotificationCenter::defaultCenter().addObserver(
        PluginAIProviderNotifications::credentialNeedsReconnect, [self](const Notification& notification) {
            if (self) self->showCredentialReconnectToast(notification.userInfo);
        });
}

QString AppDelegate::credentialReconnectProviderName(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QStringLiteral("providerDisplayName"));
    const QString name = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    return name.isEmpty() ? localized("AI provider") : name;
}

void AppDelegate::showCredentialReconnectToast(const QVariantMap& userInfo)
{
    const QString message =
        PluginAIProviderCredentialStore::oauthReconnectMessage(credentialReconnectProviderName(userInfo));
    MainQueue::async([message] {
        NotificationManager::shared().showToast(
            localized("Sign In Again Required"), message, NotificationManager::AlertStyle::warning,
            NotificationManager::FeedbackSeverity::warning, 5.0, NotificationPosition::topRight);
    });
}

std::function<void(const QString& path, std::function<void()> finished)>& AppDelegate::pluginFileInstaller()
{
    static std::function<void(const QString&, std::function<void()>)> installer;
    return installer;
}

QCoro::Task<void> AppDelegate::acceptPluginSourceShare(QUrl shareURL)
{
    std::optional<QUrl> file;
    QString failure;
    try {
        QCoro::Task<QUrl> accepting = PluginSourceCloudShareService::shared().acceptShare(shareURL);
        file = co_await std::move(accepting);
    } catch (const QuivyxError& error) {
        failure = error.description;
    }
    if (!file) {
        MainQueue::async([failure] {
            NotificationManager::shared().showToast(
                localized("Unable to Open iCloud Plugin Link"), failure, NotificationManager::AlertStyle::critical,
                NotificationManager::FeedbackSeverity::error, 6.0, NotificationPosition::topRight);
        });
        co_return;
    }
    // The folder was made for this acceptance alone: removing it whole leaves every other file be.
    const QString path = file->toLocalFile();
    const QString folder = QFileInfo(path).absolutePath();
    auto removeFolder = [folder] { QDir(folder).removeRecursively(); };
    if (!pluginFileInstaller()) {
        LogManager::logDiagnostic(QStringLiteral("Shared plug-in source accepted; no installer yet"),
                                  QAnyStringView("AppDelegate"), std::nullopt, true);
        removeFolder();
        co_return;
    }
    pluginFileInstaller()(path, removeFolder);
}
