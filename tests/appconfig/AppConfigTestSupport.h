#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include "appconfig/AppConfigManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/fake/FakeKeychain.h"
#include "settings/PreferencesManager.h"

inline QCoreApplication& appConfigTestApp()
{
    return testApplication("appconfig_tests");
}

// A private home, a virtual clock, fresh settings suites and a store over files in a temporary folder.
class AppConfigFixture {
public:
    AppConfigFixture()
    {
        appConfigTestApp();
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        previous = Platform::current();
        Platform services = previous;
        services.keychain = &keychain;
        Platform::install(services);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        suite = &UserDefaults::suite(QStringLiteral("test.appconfig.") + id);
        standard = &UserDefaults::suite(QStringLiteral("test.standard.") + id);
        preferences = std::make_unique<PreferencesManager>(*suite, *standard);
        folder = home.path() + QStringLiteral("/configs");
        token = NotificationCenter::defaultCenter().addObserver(AppConfigManager::appConfigDidChange,
                                                                [this](const Notification&) { ++changeCount; });
    }
    ~AppConfigFixture()
    {
        NotificationCenter::defaultCenter().removeObserver(token);
        Platform::install(previous);
    }

    double nowSeconds() const { return Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0; }
    QString localPath() const { return folder + QStringLiteral("/app_configs_local.json"); }
    QString subscriptionPath() const { return folder + QStringLiteral("/app_configs_subscription.json"); }
    QString globalPath() const { return folder + QStringLiteral("/app_configs_global.json"); }

    void writeFile(const QString& path, const QByteArray& data) const
    {
        QDir().mkpath(folder);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
    QByteArray readFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // A store over the fixture's files; installed applications are those in `installed`.
    AppConfigManager& store()
    {
        if (!manager) {
            AppConfigManager::Environment e;
            e.localFilePath = localPath();
            e.subscriptionFilePath = subscriptionPath();
            e.globalFilePath = globalPath();
            e.preferences = preferences.get();
            e.applicationLocation = [this](const QString& id) -> std::optional<QString> {
                if (installed.contains(id)) return installed.value(id);
                return std::nullopt;
            };
            e.isAccessibilityTrusted = [] { return true; };
            e.writeStartFilesIn = writeStartFilesIn;
            manager = std::make_unique<AppConfigManager>(e);
        }
        return *manager;
    }
    // A second start over the same files.
    AppConfigManager& restart()
    {
        manager.reset();
        return store();
    }

    QTemporaryDir home;
    ScopedVirtualScheduler clock;
    FakeKeychain keychain;
    Platform previous;
    UserDefaults* suite = nullptr;
    UserDefaults* standard = nullptr;
    std::unique_ptr<PreferencesManager> preferences;
    QString folder;
    QMap<QString, QString> installed;
    int changeCount = 0;
    NotificationCenter::Token token = 0;
    std::unique_ptr<AppConfigManager> manager;
    // Where the store's start writes go; none: written at once.
    std::function<void(std::function<void()>)> writeStartFilesIn;
};

inline AppConfig appConfig(const QString& bundleID)
{
    AppConfig c;
    c.bundleID = bundleID;
    return c;
}
