#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginManager.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "settings/PreferencesManager.h"

inline QApplication& pluginsTestApp()
{
    // One private home for the executable, set before the shared stores are first made.
    static QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    return testApplication<QApplication>("plugins_tests");
}

inline QByteArray manifestJson(const QString& identifier,
                               const QString& actions = QStringLiteral(R"([{"title":"Go","script":"main.js"}])"),
                               const QString& extra = {})
{
    return QStringLiteral(R"({"identifier":"%1","name":"Name of %1","author":"A","description":"D","version":"1.0",)"
                          R"("actions":%2%3})")
        .arg(identifier, actions, extra.isEmpty() ? QString() : QStringLiteral(",") + extra)
        .toUtf8();
}

// A package of the files, written with the package writer.
inline QByteArray packageBytes(const QuivyxSourceFileMap& files)
{
    return DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard);
}

inline QByteArray simplePackage(const QString& identifier, const QByteArray& script = "function performAction() {}")
{
    return packageBytes({{"manifest.json", manifestJson(identifier)}, {"main.js", script}});
}

// Records what the manager made and asked of its hosts.
class FakeHost : public PluginHost {
public:
    void prepareRuntime() override { ++prepared; }
    void shutdown() override { ++shutdowns; }
    bool hasOpenInterface() const override { return openInterface; }
    bool hasRunningInvocations() const override { return running; }
    void performAction(const ActionContext& context, const QString& title, std::function<void()> completion) override
    {
        performed << title;
        lastContext = context;
        if (completion) completion();
    }
    void isAvailable(const ActionContext&, const QString& title,
                     std::function<void(ActionAvailability)> completion) override
    {
        asked << title;
        completion(answer);
    }
    int prepared = 0;
    int shutdowns = 0;
    bool openInterface = false;
    bool running = false;
    QStringList performed;
    QStringList asked;
    ActionContext lastContext;
    ActionAvailability answer{true, false};
};

// A clean plug-ins folder, checksum store and order file; a fresh manager; hosts made as fakes.
class PluginsTest : public ::testing::Test {
protected:
    PluginsTest()
    {
        pluginsTestApp();
        clean();
        QDir().mkpath(folder());
        observation =
            NotificationObservation(NotificationCenter::defaultCenter(),
                                    NotificationCenter::defaultCenter().addObserver(
                                        PluginManager::pluginsDidChange, [this](const Notification&) { ++changes; }));
        PluginHostFactory::setFactory([this](std::shared_ptr<const Plugin> plugin) {
            auto host = std::make_shared<FakeHost>();
            hosts.append({plugin->manifest.identifier, host});
            return host;
        });
        manager = std::make_unique<PluginManager>();
    }
    ~PluginsTest() override
    {
        manager.reset();
        PluginHostFactory::setFactory({});
        PluginAPIActivity::setQueries({});
        clean();
    }

    static void clean()
    {
        QDir(sharedApplicationSupportDirectoryURL().toLocalFile()).removeRecursively();
        if (const auto root = PluginManager::unpackedRootFolder()) QDir(*root).removeRecursively();
        sharedDefaults().remove(PluginManager::checksumKey);
    }

    static QString folder() { return sharedPluginsDirectoryURL().toLocalFile(); }
    static QString path(const QString& name) { return QDir(folder()).filePath(name); }
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    PluginList load()
    {
        std::optional<PluginList> result;
        manager->loadPlugins([&result](const PluginList& list) { result = list; });
        while (!result) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *result;
    }

    static QStringList identifiers(const PluginList& list)
    {
        QStringList ids;
        for (const auto& plugin : list) ids << plugin->manifest.identifier;
        return ids;
    }

    static QVariantMap checksums() { return sharedDefaults().dictionaryForKey(PluginManager::checksumKey); }

    static QStringList orderFile()
    {
        QFile file(sharedPluginOrderFileURL().toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<none>")};
        QStringList ids;
        for (const Json& id : Json::parse(file.readAll().toStdString()))
            ids << QString::fromStdString(id.get<std::string>());
        return ids;
    }

    ScopedVirtualScheduler clock;
    std::unique_ptr<PluginManager> manager;
    QList<std::pair<QString, std::shared_ptr<FakeHost>>> hosts;
    int changes = 0;
    NotificationObservation observation;
};
