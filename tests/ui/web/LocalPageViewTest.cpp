#include "WebTestSupport.h"

#include "ui/web/LocalPageBridge.h"
#include "ui/web/LocalPageProfile.h"
#include "ui/web/LocalPageSchemeHandler.h"
#include "ui/web/LocalPageView.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {
void localPageWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A page folder beside a folder it must never reach.
struct LocalPageFolders {
    LocalPageFolders()
    {
        page = root.path() + "/page";
        localPageWrite(page + "/index.html", "<html></html>");
        localPageWrite(page + "/sub/app.js", "1;");
        localPageWrite(root.path() + "/outside/secret.txt", "secret");
        QFile::link(root.path() + "/outside/secret.txt", page + "/secret-link");
        QFile::link(page + "/index.html", page + "/sub/inner-link.html");
    }
    QTemporaryDir root;
    QString page;
};
}  // namespace

TEST(LocalPageSchemeHandler, AnswersOnlyFilesInsideItsFolder)
{
    LocalPageFolders folders;
    LocalPageSchemeHandler handler(folders.page);
    const QString page = QFileInfo(folders.page).canonicalFilePath();
    const struct {
        const char* path;
        QString expected;
    } cases[] = {
        {"/index.html", page + "/index.html"},
        {"/sub/app.js", page + "/sub/app.js"},
        {"/sub/../index.html", page + "/index.html"},
        {"/sub/inner-link.html", page + "/index.html"},  // a link that stays inside
        {"/../outside/secret.txt", QString()},
        {"/sub/../../outside/secret.txt", QString()},
        {"/secret-link", QString()},  // a link pointing out
        {"/sub", QString()},          // a folder
        {"/missing.html", QString()},
        {"", QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(handler.resolve(QString::fromUtf8(c.path)), c.expected) << c.path;
}

TEST(LocalPageBridge, PassesOnlyItsOwnNames)
{
    LocalPageBridge bridge({"pageBridge"});
    QSignalSpy spy(&bridge, &LocalPageBridge::messageReceived);
    bridge.postMessage("otherBridge", QJsonValue(1));
    bridge.postMessage("pageBridge", QJsonValue(2));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].value<QJsonValue>(), QJsonValue(2));
}

// The whole view: the bridge (with a message posted before the channel is up), the frame
// boundary, and every way out of the folder refused.
TEST(LocalPageView, BridgesTheMainFrameAndKeepsThePageInItsFolder)
{
    LocalPageFolders folders;
    QTcpServer remote;
    ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
    int remoteConnections = 0;
    QObject::connect(&remote, &QTcpServer::newConnection, [&] {
        ++remoteConnections;
        delete remote.nextPendingConnection();
    });
    localPageWrite(folders.page + "/index.html", QStringLiteral(R"(<!DOCTYPE html><html><body>
<script>
window.results = {};
window.webkit.messageHandlers.pageBridge.postMessage({ greeting: "hello", list: [1, "two"] });
results.otherName = typeof window.webkit.messageHandlers.otherBridge;
function get(url, done) {
  var request = new XMLHttpRequest();
  request.onload = function () { done(request.status === 200 ? request.responseText : request.status); };
  request.onerror = function () { done("refused"); };
  request.open("GET", url);
  request.send();
}
get("secret-link", function (r) { results.secret = r; });
get("sub/app.js", function (r) { results.own = r; });
get("http://127.0.0.1:%1/x", function (r) { results.remote = r; });
</script>
<iframe src="frame.html"></iframe>
</body></html>)")
                                                     .arg(remote.serverPort())
                                                     .toUtf8());
    localPageWrite(folders.page + "/frame.html", "<script>parent.results.frameBridge = typeof window.webkit;</script>");
    localPageWrite(folders.page + "/other.html", "<html><body>other</body></html>");

    LocalPageView view(folders.page, {"pageBridge"});
    EXPECT_TRUE(view.page()->profile()->isOffTheRecord());
    QList<QPair<QString, QJsonValue>> messages;
    QObject::connect(&view, &LocalPageView::messageReceived, [&](const QString& name, const QJsonValue& body) {
        messages.append({name, body});
    });
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(webLoad(view, "index.html", "start"));
    EXPECT_EQ(view.url(), LocalPageView::pageUrl("index.html", "start"));

    ASSERT_TRUE(webWaitUntil([&] {
        const QVariantMap r = webEvaluate(view.page(), "window.results").toMap();
        return !messages.isEmpty() && r.contains("secret") && r.contains("own") && r.contains("remote") &&
               r.contains("frameBridge");
    })) << webEvaluate(view.page(), "JSON.stringify(window.results)").toString().toStdString()
        << " messages: " << messages.size();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, QStringLiteral("pageBridge"));
    EXPECT_EQ(messages[0].second.toObject(), (QJsonObject{{"greeting", "hello"}, {"list", QJsonArray{1, "two"}}}));
    const QVariantMap results = webEvaluate(view.page(), "window.results").toMap();
    EXPECT_EQ(results["otherName"].toString(), QStringLiteral("undefined"));
    EXPECT_EQ(results["frameBridge"].toString(), QStringLiteral("undefined"));
    EXPECT_EQ(results["own"].toString(), QStringLiteral("1;"));
    EXPECT_EQ(results["secret"].toString(), QStringLiteral("refused"));
    EXPECT_EQ(results["remote"].toString(), QStringLiteral("refused"));
    EXPECT_EQ(remoteConnections, 0);

    // Navigations outside the folder go nowhere; one to a sibling file does.
    for (const QString& target : {QStringLiteral("http://127.0.0.1:%1/").arg(remote.serverPort()),
                                  QStringLiteral("file://") + folders.root.path() + "/outside/secret.txt"}) {
        webEvaluate(view.page(), QStringLiteral("location.href = '%1'; 0").arg(target));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.url(), LocalPageView::pageUrl("index.html", "start")) << target.toStdString();
    }
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    webEvaluate(view.page(), "location.href = 'other.html'; 0");
    ASSERT_TRUE(webWaitUntil([&] { return loaded; }));
    EXPECT_EQ(view.url(), LocalPageView::pageUrl("other.html"));
    EXPECT_EQ(remoteConnections, 0);
}

// Views of any folder and host share one profile; it outlives a closed view for the next one to
// take over, and goes once the last view went and its idle lifetime passed.
TEST(LocalPageProfile, SharedByAllViewsAndGoneAfterTheLast)
{
    LocalPageFolders folders;
    LocalPageProfile::setIdleLifetime(0);
    auto first = std::make_unique<LocalPageView>(folders.page, QStringList{});
    QWebEngineProfile* profile = first->page()->profile();
    {
        LocalPageView other(folders.root.path(), "other-host", {}, {});
        EXPECT_EQ(other.page()->profile(), profile);
        EXPECT_TRUE(profile->isOffTheRecord());
    }
    first.reset();
    EXPECT_TRUE(LocalPageProfile::exists());
    {
        LocalPageView next(folders.page, QStringList{});
        QCoreApplication::processEvents();
        EXPECT_TRUE(LocalPageProfile::exists());
        EXPECT_EQ(next.page()->profile(), profile);
        ASSERT_TRUE(webLoad(next, "sub/app.js"));
        EXPECT_EQ(webEvaluate(next.page(), "document.body.textContent").toString(), "1;");
    }
    EXPECT_TRUE(webWaitUntil([] { return !LocalPageProfile::exists(); }));
    LocalPageProfile::setIdleLifetime(3 * 60 * 1000);
}

// Once a page has loaded, the next view's page waits with its renderer started; the next view
// takes it over with its own host: its pages load, another host's do not.
TEST(LocalPageProfile, TheNextViewTakesThePageMadeAhead)
{
    LocalPageFolders folders;
    LocalPageView first(folders.page, QStringList{});
    ASSERT_TRUE(webLoad(first, "index.html"));
    ASSERT_TRUE(webWaitUntil(
        [] { return LocalPageProfile::standby() && LocalPageProfile::standby()->renderProcessPid() > 0; }));
    LocalPage* standby = LocalPageProfile::standby();
    LocalPageView next(folders.page, "next-host", {}, {});
    EXPECT_EQ(next.page(), standby);
    EXPECT_EQ(standby->pageHost(), "next-host");
    ASSERT_TRUE(webLoad(next, "sub/app.js"));
    EXPECT_EQ(next.url().host(), "next-host");
    EXPECT_EQ(webEvaluate(next.page(), "document.body.textContent").toString(), "1;");
    next.load(LocalPageView::pageUrl("index.html"));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(next.url().host(), "next-host");
}

// A warm start before any view leaves the profile with a page made ahead, its renderer up, that
// the first view takes. Its lifetime counts from the warm start while no view holds it, and a
// warm start under an open view leaves the profile to that view.
TEST(LocalPageProfile, AWarmStartMakesThePageTheFirstViewTakes)
{
    LocalPageFolders folders;
    LocalPageProfile::setIdleLifetime(0);
    LocalPageProfile::warmUp();
    ASSERT_TRUE(webWaitUntil([] { return !LocalPageProfile::exists(); }));

    LocalPageProfile::setIdleLifetime(3 * 60 * 1000);
    LocalPageProfile::warmUp();
    EXPECT_TRUE(LocalPageProfile::exists());
    ASSERT_TRUE(webWaitUntil(
        [] { return LocalPageProfile::standby() && LocalPageProfile::standby()->renderProcessPid() > 0; }));
    LocalPage* standby = LocalPageProfile::standby();
    {
        LocalPageView first(folders.page, "first-host", {}, {});
        EXPECT_EQ(first.page(), standby);
        EXPECT_EQ(LocalPageProfile::standby(), nullptr);
        ASSERT_TRUE(webLoad(first, "sub/app.js"));
        EXPECT_EQ(webEvaluate(first.page(), "document.body.textContent").toString(), "1;");

        LocalPageProfile::setIdleLifetime(0);
        LocalPageProfile::warmUp();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(LocalPageProfile::exists());
    }
    EXPECT_TRUE(webWaitUntil([] { return !LocalPageProfile::exists(); }));
    LocalPageProfile::setIdleLifetime(3 * 60 * 1000);
}
