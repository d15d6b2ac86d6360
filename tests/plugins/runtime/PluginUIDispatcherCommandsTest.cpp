#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "files/SandboxFileAccessManager.h"
#include "foundation/UserDefaults.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"
#include "plugins/runtime/PluginScriptHost.h"
#include "plugins/runtime/PluginShare.h"
#include "plugins/runtime/PluginUIDispatcher.h"
#include "plugins/runtime/PluginUISpeech.h"

namespace {

QByteArray uiCommandsRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An interface whose action context selected one file on a temporary desktop; the trash lives in
// the temporary home.
class PluginUIDispatcherCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
        root = QDir(dir.path()).canonicalPath();
        desktop = root + "/home/Desktop";
        savedHome = qgetenv("HOME");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/home/.local/share"));
        QDir().mkpath(desktop);
        QDir().mkpath(root + "/home/.local/share");
        QDir().mkpath(root + "/outside");
        QFile a(desktop + "/a.txt");
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("alpha");
        a.close();
        QFile::copy(desktop + "/a.txt", root + "/outside/o.txt");
        environment.installedPermissions.insert("com.example.ui", granted);
        environment.applications.insert("org.example.Viewer", "viewer.desktop");
    }
    void TearDown() override
    {
        setPluginShareHandler({});
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
    }

    PluginUIAnswer call(const QString& command, const QVariantMap& payload, QList<PluginPermission> permissions,
                        std::shared_ptr<PluginUISpeech> speech = {})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.ui");
        plugin->permissions = std::move(permissions);
        ActionContext context;
        context.selectedFileURLs.append(QUrl::fromLocalFile(desktop + "/a.txt"));
        std::optional<PluginUIAnswer> answer;
        pluginDispatchUICommand(
            command, payload, PluginAPI::Setup{plugin, context, {}, {}},
            [&](PluginUIAnswer value) { answer = std::move(value); }, std::move(speech));
        EXPECT_TRUE(answer) << command.toStdString();
        return answer.value_or(PluginUIAnswer{});
    }

    const QList<PluginPermission> granted{PluginPermission::localFileRead, PluginPermission::localFileWrite,
                                          PluginPermission::share};
    QTemporaryDir dir;
    QString root, desktop;
    QByteArray savedHome, savedData;
    RecordingRuntimeEnvironment environment;
};

// Each command answers at once with its result shape; operations that fail by an empty value
// answer with that value, never with a failure. The cases run in order on the same desktop.
TEST_F(PluginUIDispatcherCommandsTest, FileOpeningAndSharingCommandsAnswerInTheirShapes)
{
    QVariantMap shared;
    setPluginShareHandler(
        [&](const QString&, const std::optional<ActionContext>&, const std::optional<QVariantMap>& options) {
            shared = options.value_or(QVariantMap());
            return NativeShareResult{true, std::nullopt};
        });
    environment.openPanelAnswers.append(QStringList{desktop + "/a.txt"});
    environment.savePanelAnswer = root + "/outside/saved.bin";
    const QString d = desktop;
    const QList<PluginPermission> none;
    const auto path = [](const QString& value) { return QVariantMap{{"path", value}}; };
    const auto success = [](bool value) { return QVariantMap{{"success", value}}; };
    struct Case {
        QString command;
        QVariantMap payload;
        QList<PluginPermission> permissions;
        QVariant expected;
    };
    const QList<Case> cases{
        {"extractFileIcon",
         {{"path", d + "/a.txt"}},
         none,
         QVariantMap{{"success", false}, {"error", "Permission localFileRead is required to extract file icon."}}},
        {"setFileIcon",
         {{"targetPath", d + "/a.txt"}, {"iconPath", d + "/a.txt"}},
         {PluginPermission::localFileRead},
         QVariantMap{{"success", false},
                     {"error", "Permission localFileRead and localFileWrite are required to replace file icon."}}},
        {"openURL", {{"url", "https://example.com/x"}}, none, true},
        {"openURL", {{"url", "javascript:alert(1)"}}, none, true},
        {"openFileWithApp", {{"path", d + "/a.txt"}, {"appBundleID", "org.example.Viewer"}}, granted, success(true)},
        {"openFileWithApp", {{"path", d + "/a.txt"}, {"appBundleID", "org.example.Missing"}}, granted, success(false)},
        {"share", {{"text", "whole payload"}}, granted, success(true)},
        {"share",
         {{"options", QVariantMap{{"text", "t"}}}},
         none,
         QVariantMap{{"success", false}, {"message", "Sharing is not allowed for this extension."}}},
        {"exportFile", {{"base64", "c2F2ZWQ="}, {"filename", "saved.bin"}}, none, true},
        {"saveLocalFile", {{"base64", "not base64!"}, {"filename", "x.bin"}}, none, true},
        {"pickLocalFile", {}, granted, path(d + "/a.txt")},
        {"pickLocalDirectory", {}, granted, path("")},
        {"createLocalDirectory", {{"path", d + "/made"}}, granted, path(d + "/made")},
        {"createLocalFile", {{"path", d + "/made/b.bin"}, {"base64", "YmV0YQ=="}}, granted, path(d + "/made/b.bin")},
        {"createLocalFile", {{"path", d + "/made/b.bin"}, {"base64", "Z2FtbWE="}}, granted, path("")},
        {"writeLocalTextFile", {{"path", d + "/made/t.txt"}, {"text", "grüße"}}, granted, path(d + "/made/t.txt")},
        {"writeLocalTextFile", {{"path", root + "/outside/t.txt"}, {"text", "x"}}, granted, path("")},
        {"overwriteLocalFile", {{"path", d + "/made/b.bin"}, {"base64", "ZGVsdGE="}}, granted, path(d + "/made/b.bin")},
        {"overwriteLocalFile", {{"path", d + "/made/b.bin"}, {"base64", "ZGVsdGE="}}, none, path("")},
        {"renameLocalFile", {{"path", d + "/made/t.txt"}, {"newName", "u.txt"}}, granted, path(d + "/made/u.txt")},
        {"renameLocalFile", {{"path", d + "/made/u.txt"}, {"newName", "b.bin"}}, granted, path("")},
        {"copyLocalFile",
         {{"sourcePath", d + "/made/u.txt"}, {"destinationPath", d + "/made/c.txt"}},
         granted,
         path(d + "/made/c.txt")},
        {"copyLocalFile",
         {{"sourcePath", root + "/outside/o.txt"}, {"destinationPath", d + "/made/o.txt"}},
         granted,
         path("")},
        {"moveLocalFile",
         {{"sourcePath", d + "/made/c.txt"}, {"destinationPath", d + "/moved.txt"}},
         granted,
         path(d + "/moved.txt")},
        {"moveLocalFile",
         {{"sourcePath", d + "/moved.txt"}, {"destinationPath", d + "/made/u.txt"}},
         granted,
         path("")},
        {"trashLocalItem", {{"path", d + "/moved.txt"}}, granted, success(true)},
        {"trashLocalItem", {{"path", root + "/outside/o.txt"}}, granted, success(false)},
    };
    for (const Case& c : cases) {
        const PluginUIAnswer answer = call(c.command, c.payload, c.permissions);
        EXPECT_EQ(answer.errorDescription, std::nullopt) << c.command.toStdString();
        QString shown;
        QDebug(&shown) << answer.result;
        EXPECT_EQ(answer.result, c.expected) << c.command.toStdString() << " " << shown.toStdString();
    }
    EXPECT_EQ(shared, (QVariantMap{{"text", "whole payload"}}));
    EXPECT_EQ(uiCommandsRead(root + "/outside/saved.bin"), "saved");
    EXPECT_EQ(uiCommandsRead(d + "/made/b.bin"), "delta");
    EXPECT_EQ(uiCommandsRead(d + "/made/u.txt"), "grüße");
    EXPECT_FALSE(QFile::exists(d + "/moved.txt"));
    EXPECT_TRUE(QFile::exists(root + "/outside/o.txt"));
    const QStringList events = environment.takeEvents();
    EXPECT_TRUE(events.contains("open:https://example.com/x")) << events.join('|').toStdString();
    EXPECT_TRUE(events.contains("open:" + QUrl::fromLocalFile(d + "/a.txt").toString() + " with viewer.desktop"))
        << events.join('|').toStdString();
    EXPECT_FALSE(events.join('|').contains("javascript")) << events.join('|').toStdString();
    EXPECT_TRUE(events.contains("toast:Failed to decode file data.")) << events.join('|').toStdString();
}

// A missing argument is answered with the command's text before anything runs.
TEST_F(PluginUIDispatcherCommandsTest, MissingArgumentsAreAnsweredBeforeAnythingRuns)
{
    const QList<QPair<QString, QVariantMap>> cases{
        {"Missing 'targetPath' or 'iconPath' for setFileIcon", {{"targetPath", desktop + "/a.txt"}}},
        {"Missing 'path' or 'appBundleID' for openFileWithApp", {{"path", desktop + "/a.txt"}, {"appBundleID", 3}}},
        {"Missing 'base64' or 'filename' for exportFile", {{"base64", "c2F2ZWQ="}}},
        {"Missing 'path' or 'text' for writeLocalTextFile", {{"path", desktop + "/new.txt"}}},
        {"Missing 'sourcePath' or 'destinationPath' for moveLocalFile", {{"sourcePath", desktop + "/a.txt"}}},
    };
    for (const auto& [text, payload] : cases) {
        const QString command = text.section(' ', -1);
        const PluginUIAnswer answer = call(command, payload, granted);
        EXPECT_EQ(answer.errorDescription, text);
        EXPECT_FALSE(answer.result.isValid()) << command.toStdString();
    }
    EXPECT_TRUE(environment.savePanels.isEmpty());
    EXPECT_TRUE(environment.takeEvents().isEmpty());
    EXPECT_EQ(uiCommandsRead(desktop + "/a.txt"), "alpha");
}

// Without a speech engine the page still gets true, nothing is kept, and the next call and the
// host's stop work as before.
TEST_F(PluginUIDispatcherCommandsTest, SpeakingWithoutAnEngineAnswersTrueAndKeepsNothing)
{
    auto speech = std::make_shared<PluginUISpeech>(QStringLiteral("no-such-engine"));
    for (int round = 0; round < 2; ++round) {
        const PluginUIAnswer answer = call("speakText", {{"text", "hello"}}, {}, speech);
        EXPECT_EQ(answer.errorDescription, std::nullopt);
        EXPECT_EQ(answer.result, QVariant(true));
        EXPECT_FALSE(speech->hasSynthesizer());
    }
    EXPECT_FALSE(speech->speak(QStringLiteral("direct")));
    speech->stop();
    EXPECT_EQ(call("speakText", {{"text", 5}}, {}, speech).errorDescription, "Missing 'text' for speakText");
    // A host without speech still answers.
    EXPECT_EQ(call("speakText", {{"text", "hello"}}, {}).result, QVariant(true));
}

}  // namespace

// A fetch whose server never answers, ended from outside: the page gets the given error at once
// and only once; the request's own end later answers nobody. A call answered at once leaves
// nothing to end. A plug-in's host ends the waiting calls of one window.
TEST_F(PluginUIDispatcherCommandsTest, AWaitingCallEndsWhenAskedAndAnswersOnce)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) held << socket;
    });
    environment.allowHost = [](const QUrl&) { return true; };
    auto plugin = std::make_shared<PluginRuntimePlugin>();
    plugin->identifier = QStringLiteral("com.example.ui");
    plugin->permissions = {PluginPermission::network};
    QList<PluginUIAnswer> answers;
    const auto record = [&](PluginUIAnswer value) { answers << std::move(value); };
    const std::weak_ptr<PluginUIPendingCall> pending = pluginDispatchUICommand(
        "fetch", {{"url", QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())}},
        PluginAPI::Setup{plugin, {}, {}, {}}, record);
    ASSERT_TRUE(spinUntil([&] { return !held.isEmpty(); }));
    EXPECT_TRUE(answers.isEmpty());
    const auto call = pending.lock();
    ASSERT_TRUE(call);
    call->end({QVariant(), QStringLiteral("The request was cancelled.")});
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().errorDescription, QStringLiteral("The request was cancelled."));
    // The server gives up: the request fails, and that answer goes nowhere.
    for (QTcpSocket* socket : std::as_const(held)) socket->abort();
    call->end({QVariant(true), std::nullopt});
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answers.size(), 1);

    const std::weak_ptr<PluginUIPendingCall> done =
        pluginDispatchUICommand("fileExists", {{"path", root}}, PluginAPI::Setup{plugin, {}, {}, {}}, record);
    EXPECT_TRUE(done.expired());
    EXPECT_EQ(answers.size(), 2);

    // Through the plug-in's host, by window: only that window's waiting calls end. A server of its
    // own, so a late retry of the first request cannot be taken for this one's connection.
    QTcpServer silentForHost;
    ASSERT_TRUE(silentForHost.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> heldForHost;
    QObject::connect(&silentForHost, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silentForHost.nextPendingConnection()) heldForHost << socket;
    });
    PluginScriptHost host(*plugin);
    QList<PluginUIAnswer> hostAnswers;
    const QVariantMap fetch{{"type", "apiCall"},
                            {"command", "fetch"},
                            {"payload", QVariantMap{{"url", QStringLiteral("http://127.0.0.1:%1/").arg(silentForHost.serverPort())}}}};
    host.handleUIAPICall(fetch, "W1", [&](PluginUIAnswer value) { hostAnswers << std::move(value); });
    ASSERT_TRUE(spinUntil([&] { return !heldForHost.isEmpty(); }));
    host.failUICalls("W2", "another window's");
    EXPECT_TRUE(hostAnswers.isEmpty());
    host.failUICalls("W1", PluginHost::cancelledUICallDescription);
    ASSERT_EQ(hostAnswers.size(), 1);
    EXPECT_EQ(hostAnswers.first().errorDescription, QStringLiteral("The request was cancelled."));
    host.failUICalls("W1", "twice");
    for (QTcpSocket* socket : std::as_const(heldForHost)) socket->abort();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(hostAnswers.size(), 1);
}
