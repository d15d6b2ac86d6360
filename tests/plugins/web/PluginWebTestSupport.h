#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include "TestPatience.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowManager.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginManager.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/web/PluginUIManager.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindow.h"
#include "plugins/web/PluginWindowController.h"
#include "plugins/web/PluginWindowRoutes.h"
#include "ui/WebModule.h"
#include "ui/web/LocalPageView.h"

// The default waits for the web engine's own processes, slow to start and run under full load.
inline bool pluginWebWaitUntil(const std::function<bool()>& condition, int failAfterMs = 60000)
{
    QDeadlineTimer deadline(qint64(failAfterMs * testPatience));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A script's value in the page of a controller.
inline QVariant pluginWebEvaluate(PluginWebViewController* page, const QString& source)
{
    QVariant result;
    bool done = false;
    page->evaluateScript(source, [&](const QVariant& value, const std::optional<QString>&) {
        result = value;
        done = true;
    });
    pluginWebWaitUntil([&] { return done; });
    return result;
}

// A host that answers "echo" with its payload's value and "fail" with its payload's message;
// everything else as a host without commands does. Records the window contexts it keeps.
class PluginWebFakeHost : public PluginHost {
public:
    void prepareRuntime() override {}
    void shutdown() override {}
    bool hasOpenInterface() const override { return !contexts.isEmpty(); }
    bool hasRunningInvocations() const override { return false; }
    void performAction(const ActionContext&, const QString&, std::function<void()> completion) override
    {
        if (completion) completion();
    }
    void isAvailable(const ActionContext&, const QString&, std::function<void(ActionAvailability)> completion) override
    {
        completion({true, true});
    }
    void setUIActionContext(const ActionContext& context, const QString& windowID) override
    {
        contexts.insert(windowID, context);
    }
    void removeUIActionContext(const QString& windowID) override
    {
        ++removals;
        contexts.remove(windowID);
    }
    void handleUIAPICall(const QVariantMap& body, const QString& windowID,
                         std::function<void(PluginUIAnswer)> reply) override
    {
        calls.append({body, windowID});
        const QString command = body.value("command").toString();
        const QVariantMap payload = body.value("payload").toMap();
        if (isWellFormedUICall(body) && command == "echo")
            reply({payload.value("value"), std::nullopt});
        else if (isWellFormedUICall(body) && command == "fail")
            reply({QVariant(), payload.value("message").toString()});
        else
            PluginHost::handleUIAPICall(body, windowID, std::move(reply));
    }
    QMap<QString, ActionContext> contexts;
    int removals = 0;
    QList<std::pair<QVariantMap, QString>> calls;
};

// A loopback server that counts every connection made to it.
class PluginWebCountingServer {
public:
    PluginWebCountingServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++hits;
                socket->deleteLater();
            }
        });
    }
    QString url(const QString& scheme = "http") const
    {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(server.serverPort());
    }
    QTcpServer server;
    int hits = 0;
};

// Plug-ins installed from packages, a UI manager over their manager, fake hosts, the fake
// platform for the window manager and the input monitor.
class PluginWebTest : public ::testing::Test {
protected:
    PluginWebTest()
    {
        platform.install();
        clean();
        QDir().mkpath(sharedPluginsDirectoryURL().toLocalFile());
        PluginHostFactory::setFactory([this](std::shared_ptr<const Plugin> plugin) {
            auto host = std::make_shared<PluginWebFakeHost>();
            hosts.insert(plugin->manifest.identifier, host);
            return host;
        });
        sharedDefaults().remove(PluginWindowController::isPinnedKey);
    }
    ~PluginWebTest() override
    {
        ui.reset();
        manager.reset();
        PluginHostFactory::setFactory({});
        PluginWebViewController::setOpenPanelRunner({});
        sharedDefaults().remove(PluginWindowController::isPinnedKey);
        clean();
    }
    static void clean()
    {
        QDir(sharedApplicationSupportDirectoryURL().toLocalFile()).removeRecursively();
        if (const auto root = PluginManager::unpackedRootFolder()) QDir(*root).removeRecursively();
        sharedDefaults().remove(PluginManager::checksumKey);
    }

    // Installs a plug-in whose package holds the files (paths relative to its top) and loads.
    void install(const QString& identifier, QuivyxSourceFileMap files, const QString& permissions = "[]")
    {
        files.insert(
            "manifest.json",
            QStringLiteral(R"({"identifier":"%1","name":"Name of %1","author":"A","description":"D",)"
                           R"("version":"1.0","permissions":%2,"actions":[{"title":"Go","script":"main.js"}]})")
                .arg(identifier, permissions)
                .toUtf8());
        if (!files.contains("main.js")) files.insert("main.js", "function performAction() {}");
        QFile file(QDir(sharedPluginsDirectoryURL().toLocalFile()).filePath(identifier + ".quivyxx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard));
        file.close();
        manager = std::make_unique<PluginManager>();
        bool loaded = false;
        manager->loadPlugins([&](const PluginList&) { loaded = true; });
        ASSERT_TRUE(pluginWebWaitUntil([&] { return loaded; }));
        ui = std::make_unique<PluginUIManager>(manager.get());
    }

    // Installs a plug-in, loads the shared plug-in manager and hands back the window routes the web
    // part registers into REGISTRY; none when the load or the registration failed.
    PluginWindowRoutes* installWithSharedRoutes(const QString& identifier, QuivyxSourceFileMap files,
                                                WebModule::Registry& registry)
    {
        install(identifier, std::move(files));
        bool loaded = false;
        PluginManager::shared().loadPlugins([&](const PluginList&) { loaded = true; });
        if (!pluginWebWaitUntil([&] { return loaded; })) return nullptr;
        installPluginWindowRoutes(registry);
        return static_cast<PluginWindowRoutes*>(registry.services.value(PluginWindowRoutes::serviceName));
    }

    // Opens the plug-in's page and waits for its first load.
    PluginWebViewController* open(const QString& identifier, const QString& htmlPath, const QVariantMap& options = {},
                                  const QString& windowID = "W1", const ActionContext& context = {})
    {
        ui->displayUI(identifier, htmlPath, options, windowID, context);
        PluginWindowController* controller = ui->controllerForWindow(windowID);
        if (!controller) return nullptr;
        PluginWebViewController* page = controller->pluginVC();
        pluginWebWaitUntil([&] { return page->hasFinishedLoading(); });
        return page;
    }

    FakePlatform platform;
    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginUIManager> ui;
    QMap<QString, std::shared_ptr<PluginWebFakeHost>> hosts;
};
