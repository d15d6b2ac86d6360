#include "app/AppWebHostRoutes.h"
#include "foundation/AppGroupContainer.h"
#include "platform/fake/FakePlatform.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginNetworkAuthorizationDialog.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "ui/webhost/WebHostPageWidget.h"
#include "ui/webhost/WebHostProcess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <unistd.h>

namespace {

bool appWebHostWaitUntil(const std::function<bool()>& condition, int failAfterMs = 60000)
{
    QDeadlineTimer deadline(failAfterMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool appWebHostProcessGone(qint64 pid)
{
    return pid > 0 && !QFile::exists(QStringLiteral("/proc/%1/status").arg(pid));
}

// "echo" answers its payload's value, "report" is recorded, "hold" is never answered.
class AppWebHostFakeHost : public PluginHost {
public:
    void prepareRuntime() override {}
    void shutdown() override {}
    bool hasOpenInterface() const override { return false; }
    bool hasRunningInvocations() const override { return false; }
    void performAction(const ActionContext&, const QString&, std::function<void()> completion) override
    {
        if (completion) completion();
    }
    void isAvailable(const ActionContext&, const QString&, std::function<void(ActionAvailability)> completion) override
    {
        completion({true, true});
    }
    void removeUIActionContext(const QString&) override { ++removals; }
    void handleUIAPICall(const QVariantMap& body, const QString& windowID,
                         std::function<void(PluginUIAnswer)> reply) override
    {
        const QString command = body.value("command").toString();
        const QVariantMap payload = body.value("payload").toMap();
        if (command == "echo") {
            reply({payload.value("value"), std::nullopt});
        } else if (command == "report") {
            reports << windowID + " " + payload.value("text").toString();
            reply({true, std::nullopt});
        } else if (command == "hold") {
            held << reply;
        } else {
            PluginHost::handleUIAPICall(body, windowID, std::move(reply));
        }
    }
    // The held calls end with the description: they are answered and let go.
    void failUICalls(const QString& windowID, const QString& description) override
    {
        failures << windowID + " " + description;
        for (const auto& reply : std::exchange(held, {})) reply({QVariant(), description});
    }
    QStringList reports;
    QStringList failures;
    QList<std::function<void(PluginUIAnswer)>> held;
    int removals = 0;
};

const char* const appWebHostPage = R"(<!DOCTYPE html><html><body><script>
quivyx.call("echo", { value: { text: "round trip", n: [1, 2] } }).then(function (v) {
  return quivyx.call("report", { text: v.text + " " + v.n.join("+") });
}, function (e) { quivyx.call("report", { text: "failed " + e.message }); });
quivyx.call("hold", {});
</script></body></html>)";

// A file input over the whole page; what was chosen goes to the host.
const char* const appWebHostFilesPage = R"(<!DOCTYPE html><html><body style="margin:0">
<input type="file" multiple id="f" style="display:block;width:100%;height:200px">
<script>
document.getElementById("f").addEventListener("change", function (e) {
  var names = Array.prototype.map.call(e.target.files, function (f) { return f.name; }).join(",");
  quivyx.call("report", { text: "files " + names });
});
quivyx.call("echo", { value: { text: "round trip", n: [1, 2] } }).then(function (v) {
  return quivyx.call("report", { text: v.text + " " + v.n.join("+") });
});
quivyx.call("hold", {});
</script></body></html>)";

QString appWebHostRun(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The shell's side over the real web host process (this build's quivyx --web-host), a plug-in
// with a page, and a fake plug-in host.
class AppWebHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.install();
        QDir().mkpath(sharedPluginsDirectoryURL().toLocalFile());
        PluginHostFactory::setFactory([this](std::shared_ptr<const Plugin>) { return fakeHost; });
        QuivyxSourceFileMap files;
        files.insert("manifest.json", R"({"identifier":"com.example.page","name":"Page","author":"A",)"
                                      R"("description":"D","version":"1.0","permissions":[],)"
                                      R"("actions":[{"title":"Go","script":"main.js"}]})");
        files.insert("main.js", "function performAction() {}");
        files.insert("ui/index.html", appWebHostPage);
        files.insert("ui/files.html", appWebHostFilesPage);
        QFile file(QDir(sharedPluginsDirectoryURL().toLocalFile()).filePath("com.example.page.quivyxx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard));
        file.close();
        bool loaded = false;
        manager.loadPlugins([&](const PluginList&) { loaded = true; });
        ASSERT_TRUE(appWebHostWaitUntil([&] { return loaded; }));
        process.setProgram(qEnvironmentVariable("QUIVYX_BINARY"), {"--web-host"});
        routes = std::make_unique<AppWebHostRoutes>(&process, &manager);
        routes->showToast = [this](const QString& message) { toasts << message; };
    }
    void TearDown() override
    {
        PluginNetworkAuthorizationDialog::setPluginWindowHooks({});
        PluginNetworkAuthorizationDialog::setPanelShownObserver({});
        routes.reset();
        PluginHostFactory::setFactory({});
        QDir(sharedApplicationSupportDirectoryURL().toLocalFile()).removeRecursively();
        if (const auto root = PluginManager::unpackedRootFolder()) QDir(*root).removeRecursively();
    }
    void openPage(const QString& html = "ui/index.html")
    {
        routes->display("com.example.page", html, {}, QString("W1"), ActionContext{});
        ASSERT_TRUE(appWebHostWaitUntil([&] { return fakeHost->reports.size() == 1 && fakeHost->held.size() == 1; }))
            << fakeHost->reports.join(", ").toStdString();
    }

    FakePlatform platform;
    PluginManager manager;
    std::shared_ptr<AppWebHostFakeHost> fakeHost = std::make_shared<AppWebHostFakeHost>();
    WebHostProcess process;
    std::unique_ptr<AppWebHostRoutes> routes;
    QStringList toasts;
};

// The window a window is transient for (xprop), 0 when none.
quint64 appWebHostTransientFor(quint64 window)
{
    const QString text = appWebHostRun("xprop", {"-id", QString::number(window), "WM_TRANSIENT_FOR"});
    const qsizetype at = text.indexOf("# ");
    return at < 0 ? 0 : text.mid(at + 2).trimmed().toULongLong(nullptr, 16);
}

bool appWebHostMapsEngine()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The X window id of a visible window of process PID (waited for), empty when none shows.
QString appWebHostVisibleWindow(qint64 pid)
{
    QString window;
    appWebHostWaitUntil([&] {
        window = appWebHostRun("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).section('\n', 0, 0);
        return !window.isEmpty();
    });
    return window;
}
}  // namespace

// A page's call goes page → host process → the plug-in's host here → back, and the page's next
// call carries the answer; the shell never maps the engine.
TEST_F(AppWebHost, PageCallsRoundTripThroughTheHostProcess)
{
    openPage();
    EXPECT_EQ(fakeHost->reports, QStringList{"W1 round trip 1+2"});
    EXPECT_EQ(routes->existingWindowID("com.example.page"), "W1");
    EXPECT_FALSE(appWebHostMapsEngine());
    routes->closeWindow("W1");
    EXPECT_EQ(routes->existingWindowID("com.example.page"), QString());
    EXPECT_EQ(fakeHost->removals, 1);
    EXPECT_FALSE(appWebHostMapsEngine());
    EXPECT_TRUE(toasts.isEmpty());
}

// Killed while a call waits, or frozen past the hang limit: the window is gone, the waiting call
// ends with the runtime's error, its host forgets the window, one toast, the process reaped; an
// answer that comes later goes nowhere; the next window starts a new host.
TEST_F(AppWebHost, AKilledOrHungHostClosesItsWindowsWithOneToast)
{
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal);
        toasts.clear();
        fakeHost->reports.clear();
        fakeHost->held.clear();
        openPage();
        const qint64 pid = process.hostPid();
        ASSERT_GT(pid, 0);
        const auto late = fakeHost->held.first();
        ::kill(pid_t(pid), signal);
        ASSERT_TRUE(appWebHostWaitUntil([&] { return !toasts.isEmpty(); }));
        EXPECT_EQ(toasts, QStringList{AppWebHostRoutes::stoppedMessage});
        EXPECT_EQ(routes->existingWindowID("com.example.page"), QString());
        // The call under way ended with the runtime's error the moment the host was gone.
        EXPECT_EQ(std::exchange(fakeHost->failures, {}), QStringList{"W1 The request was cancelled."});
        EXPECT_TRUE(fakeHost->held.isEmpty());
        EXPECT_TRUE(appWebHostWaitUntil([&] { return appWebHostProcessGone(pid); }));
        late({QVariant(true), std::nullopt});
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(toasts.size(), 1);
    }
    fakeHost->reports.clear();
    fakeHost->held.clear();
    openPage();
    EXPECT_EQ(fakeHost->reports, QStringList{"W1 round trip 1+2"});
}

// The host ends by itself once its last window has been closed for its idle lifetime.
TEST_F(AppWebHost, TheHostEndsByItselfAfterItsLastWindow)
{
    qputenv("QUIVYX_WEB_HOST_IDLE_MS", "300");
    openPage();
    qunsetenv("QUIVYX_WEB_HOST_IDLE_MS");
    const qint64 pid = process.hostPid();
    routes->closeWindow("W1");
    EXPECT_TRUE(appWebHostWaitUntil([&] { return appWebHostProcessGone(pid); }));
    EXPECT_EQ(process.hostPid(), 0);
    EXPECT_TRUE(toasts.isEmpty());
}

// A page's file input shows the shell's panel; the files chosen there reach the page.
TEST_F(AppWebHost, AFileInputShowsTheShellsPanel)
{
    QTemporaryDir folder;
    QFile chosen(folder.path() + "/chosen.txt");
    ASSERT_TRUE(chosen.open(QIODevice::WriteOnly));
    chosen.write("x");
    chosen.close();
    QList<std::pair<bool, bool>> panels;
    routes->runOpenPanel = [&](bool multiple, bool directories) {
        panels.append({multiple, directories});
        return QStringList{chosen.fileName()};
    };
    openPage("ui/files.html");
    // File inputs open only for a user's click: one on the page, below the window's header.
    const QString window = appWebHostVisibleWindow(process.hostPid());
    ASSERT_FALSE(window.isEmpty());
    appWebHostRun("xdotool", {"mousemove", "--window", window, "40", "120", "click", "1"});
    ASSERT_TRUE(appWebHostWaitUntil([&] { return fakeHost->reports.size() == 2; }))
        << fakeHost->reports.join(", ").toStdString();
    EXPECT_EQ(panels, (QList<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(fakeHost->reports.last(), "W1 files chosen.txt");
}

// Our own page shown by the host process inside a window of ours: its start script runs before
// the page's own, its bridge messages and loads come back, scripts reach it; the host's end is
// reported as the renderer's.
TEST_F(AppWebHost, OwnPagesAreShownByTheHostInsideTheShellsWindow)
{
    QTemporaryDir folder;
    QFile index(folder.path() + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><body><script>window.webkit.messageHandlers.pageBridge.postMessage("
                "{ started: window.started, hash: location.hash });</script></body></html>");
    index.close();
    QWidget window;
    window.resize(400, 300);
    auto* page = new WebHostPageWidget(&process, folder.path(), {"pageBridge"}, &window);
    page->setGeometry(0, 0, 400, 300);
    QList<QJsonValue> messages;
    QList<bool> loads;
    int ended = 0;
    LocalPageWidget::Handlers handlers;
    handlers.messageReceived = [&](const QString& name, const QJsonValue& body) {
        if (name == "pageBridge") messages << body;
    };
    handlers.loadFinished = [&](bool ok) { loads << ok; };
    handlers.renderProcessTerminated = [&] { ++ended; };
    page->setHandlers(handlers);
    page->setDocumentStartScript("window.started = 7;");
    window.show();
    page->loadPage("index.html", "guide");
    ASSERT_TRUE(appWebHostWaitUntil([&] { return !messages.isEmpty() && !loads.isEmpty(); }));
    EXPECT_EQ(messages.first().toObject(), (QJsonObject{{"started", 7}, {"hash", "#guide"}}));
    EXPECT_EQ(loads, QList<bool>{true});
    ASSERT_TRUE(appWebHostWaitUntil([&] { return page->pageWindow() != nullptr; }));
    page->evaluate("window.webkit.messageHandlers.pageBridge.postMessage('again'); void 0;");
    ASSERT_TRUE(appWebHostWaitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages.last(), QJsonValue("again"));
    EXPECT_FALSE(appWebHostMapsEngine());

    ::kill(pid_t(process.hostPid()), SIGKILL);
    ASSERT_TRUE(appWebHostWaitUntil([&] { return ended == 1; }));
    EXPECT_EQ(page->pageWindow(), nullptr);
    // Loaded again, in a new host.
    page->loadPage("index.html", "again");
    ASSERT_TRUE(appWebHostWaitUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages.last().toObject(), (QJsonObject{{"started", 7}, {"hash", "#again"}}));
}

// A dialog the shell shows for a page's window (the consent dialog, a file input's panel) is
// transient for that window of the host process, across the two processes.
TEST_F(AppWebHost, TheShellsDialogsAreTransientForThePagesWindow)
{
    routes->installDialogHooks();
    const auto realPanel = routes->runOpenPanel;
    QList<quint64> panelParents;
    routes->runOpenPanel = [&](bool multiple, bool directories) {
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            appWebHostWaitUntil([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
                return dialog && appWebHostTransientFor(dialog->winId()) != 0;
            });
            if (!dialog) return;
            panelParents << appWebHostTransientFor(dialog->winId());
            dialog->reject();
        });
        return realPanel(multiple, directories);
    };
    openPage("ui/files.html");
    const QString window = appWebHostVisibleWindow(process.hostPid());
    ASSERT_FALSE(window.isEmpty());
    const quint64 pageWindow = window.toULongLong();
    ASSERT_TRUE(appWebHostWaitUntil([&] { return process.nativeWindow("W1").has_value(); }));
    EXPECT_EQ(process.nativeWindow("W1"), std::optional<quint64>(pageWindow));
    EXPECT_EQ(routes->nativeWindowOf("com.example.page"), std::optional<quint64>(pageWindow));

    appWebHostRun("xdotool", {"mousemove", "--window", window, "40", "120", "click", "1"});
    ASSERT_TRUE(appWebHostWaitUntil([&] { return !panelParents.isEmpty(); }));
    EXPECT_EQ(panelParents, QList<quint64>{pageWindow});

    PluginNetworkAuthorizationDialogContext context;
    context.plugin = manager.plugin("com.example.page");
    QList<quint64> dialogParents;
    PluginNetworkAuthorizationDialog::setPanelShownObserver([&](PluginNetworkAuthorizationDialogPanel* panel) {
        appWebHostWaitUntil([&] { return appWebHostTransientFor(panel->winId()) != 0; });
        dialogParents << appWebHostTransientFor(panel->winId());
        panel->onDecision(PluginNetworkAuthorizationDecision::deny);
    });
    EXPECT_EQ(PluginNetworkAuthorizationDialog::runConsentDialog(context), PluginNetworkAuthorizationDecision::deny);
    EXPECT_EQ(dialogParents, QList<quint64>{pageWindow});
    // The page's window stayed open through both.
    EXPECT_EQ(routes->existingWindowID("com.example.page"), "W1");
    EXPECT_TRUE(process.isOpen("W1"));
}
