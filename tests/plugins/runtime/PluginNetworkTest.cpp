#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "foundation/UserDefaults.h"
#include "plugins/PluginNetworkAuthorizationManager.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"
#include "plugins/runtime/PluginScriptValues.h"

namespace {

// A loopback HTTP server with one raw answer per path; it keeps each request's head.
class RouteServer {
public:
    RouteServer()
    {
        runtimeTestApp();  // the socket needs the application's event dispatcher
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
                    const QByteArray path = line.value(1);
                    requests.insert(QString::fromLatin1(path), head);
                    socket->write(routes.value(QString::fromLatin1(path),
                                               "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"));
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    static QByteArray answer(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
    {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
               "\r\n" + body;
    }
    QTcpServer server;
    QMap<QString, QByteArray> routes;
    QMap<QString, QByteArray> requests;
};

class PluginNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        environment.allowHost = [](const QUrl&) { return true; };
    }

    // Runs the script's performAction; it reports through setConfig('out', ...).
    QJsonArray run(const QByteArray& script, const QString& expectLength,
                   QList<PluginPermission> permissions = {PluginPermission::network})
    {
        PluginScriptHost host(package.plugin(QStringLiteral("com.example.net"),
                                             "var out = []; function report(v) { "
                                             "out.push(v); quivyx.setConfig('out', "
                                             "JSON.stringify(out)); }\n" +
                                                 script,
                                             permissions, {{QStringLiteral("out"), false, {}}}));
        host.loadEntryScript();
        host.executeAsync([&host] { host.invokePerformAction({}, {}, std::nullopt); });
        const int wanted = expectLength.toInt();
        spinUntil([&] {
            std::lock_guard lock(environment.mutex);
            return QJsonDocument::fromJson(environment.values.value("com.example.net/out").toUtf8()).array().size() >=
                   wanted;
        });
        std::lock_guard lock(environment.mutex);
        return QJsonDocument::fromJson(environment.values.value("com.example.net/out").toUtf8()).array();
    }

    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
    RouteServer server;
};

TEST_F(PluginNetworkTest, FetchHandsBackStatusAndTextOfEveryAnswer)
{
    server.routes["/missing"] = RouteServer::answer("404 Not Found", "no such page");
    server.routes["/image"] = RouteServer::answer("200 OK", QByteArray("\x89PNG\xff\xfe", 6));
    server.routes["/euro"] = RouteServer::answer("201 Created", "5 \xe2\x82\xac");
    const QByteArray script = "function performAction() {\n"
                              "  var ok = function (r) { report(r); }, bad = function (e) { report(e); };\n"
                              "  quivyx.fetch('" +
                              server.url("/missing").toUtf8() +
                              "', { method: 'get', headers: "
                              "{ 'X-One': 'a', 'X-Two': 2 } }, ok, bad);\n"
                              "  quivyx.fetch('" +
                              server.url("/image").toUtf8() +
                              "', {}, ok, bad);\n"
                              "  quivyx.fetch('" +
                              server.url("/euro").toUtf8() +
                              "', undefined, ok, bad);\n"
                              "}";
    const QJsonArray out = run(script, "3");
    ASSERT_EQ(out.size(), 3);
    QMap<int, QString> seen;
    for (const auto& value : out)
        seen.insert(value.toObject().value("status").toInt(), value.toObject().value("data").toString());
    EXPECT_EQ(seen.value(404), "no such page");
    EXPECT_EQ(seen.value(200), "");  // not UTF-8
    EXPECT_EQ(seen.value(201), QString::fromUtf8("5 €"));
    EXPECT_TRUE(server.requests.value("/missing").startsWith("get /missing HTTP/1.1"));
    EXPECT_FALSE(server.requests.value("/missing").contains("X-One"));
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount("com.example.net"), std::nullopt);
}

TEST_F(PluginNetworkTest, RefusalsReachTheErrorCallback)
{
    environment.allowHost = [](const QUrl& url) { return url.path() != QLatin1String("/refused"); };
    const QByteArray script = "function performAction() {\n"
                              "  var ok = function (r) { report('ok'); }, bad = function (e) { report(e.error); };\n"
                              "  quivyx.fetch('" +
                              server.url("/refused").toUtf8() +
                              "', {}, ok, bad);\n"
                              "  quivyx.fetch('http://[bad', {}, ok, bad);\n"
                              "  quivyx.downloadRemoteFile('ftp://127.0.0.1/x.txt', {}, ok, bad);\n"
                              "}";
    const QJsonArray out = run(script, "3");
    EXPECT_EQ(out,
              (QJsonArray{"Network access was not authorized for this host.", "Invalid URL", "Invalid remote URL"}));
    EXPECT_EQ(environment.consentAsks, QStringList{"fetch " + server.url("/refused")});

    environment.values.clear();
    const QJsonArray denied = run("function performAction() { var e = function (x) { report(x.error); };"
                                  " quivyx.fetch('" +
                                      server.url("/a").toUtf8() +
                                      "', {}, null, e);"
                                      " quivyx.downloadRemoteFile('" +
                                      server.url("/a").toUtf8() +
                                      "', {}, null, e);"
                                      " quivyx.materializeSelectedRemoteFiles({}, null, e); }",
                                  "3", {});
    EXPECT_EQ(denied.size(), 3);
    EXPECT_TRUE(denied.contains("Access denied: Plugin tried to call 'fetch' without '.network' permission."));
    EXPECT_TRUE(denied.contains(
        "Access denied: Plugin tried to call 'materializeSelectedRemoteFiles' without '.network' permission."));
}

TEST_F(PluginNetworkTest, BodiesAboveTheCapAreRefused)
{
    // Announced one byte over the cap: refused before the body is taken.
    server.routes["/huge"] = "HTTP/1.1 200 OK\r\nContent-Length: 209715201\r\n\r\nstart";
    const QByteArray script = "function performAction() { quivyx.fetch('" + server.url("/huge").toUtf8() +
                              "', {}, function (r) { report('ok'); }, function (e) { report(e.error); }); }";
    EXPECT_EQ(run(script, "1"),
              QJsonArray{"The remote resource is too large (209715201 bytes, limit 209715200 bytes)."});
}

TEST_F(PluginNetworkTest, EveryRedirectHopIsAuthorizedAndCredentialsStayHome)
{
    RouteServer other;
    other.routes["/land"] = RouteServer::answer("200 OK", "landed");
    server.routes["/hop"] = RouteServer::answer("302 Found", "", "Location: " + other.url("/land").toUtf8() + "\r\n");
    const QByteArray script = "function performAction() { quivyx.fetch('" + server.url("/hop").toUtf8() +
                              "', { headers: { Authorization: 'Bearer t' } }, function (r) { report(r.data); },"
                              " function (e) { report(e.error); }); }";
    EXPECT_EQ(run(script, "1"), QJsonArray{"landed"});
    EXPECT_EQ(environment.consentAsks, (QStringList{"fetch " + server.url("/hop"), "fetch " + other.url("/land")}));
    EXPECT_TRUE(server.requests.value("/hop").contains("Authorization: Bearer t"));
    EXPECT_FALSE(other.requests.value("/land").contains("Authorization"));

    environment.values.clear();
    environment.allowHost = [&other](const QUrl& url) { return url.port() != other.server.serverPort(); };
    EXPECT_EQ(run(script, "1"), QJsonArray{"Network access was not authorized for this host."});
}

TEST_F(PluginNetworkTest, DownloadsKeepTheirLimit)
{
    server.routes["/file.txt"] = RouteServer::answer("200 OK", "twelve bytes", "Content-Type: text/plain\r\n");
    const QByteArray script = "function performAction() {\n"
                              "  var ok = function (r) { report(r.fileName + ' ' + r.size + ' ' + r.mimeType); },"
                              "      bad = function (e) { report(e.error); };\n"
                              "  quivyx.downloadRemoteFile('" +
                              server.url("/file.txt").toUtf8() +
                              "', { maximumBytes: 0 }, ok, bad);\n"
                              "}";
    EXPECT_EQ(run(script, "1"), QJsonArray{"The remote resource is too large (12 bytes, limit 1 bytes)."});
    environment.values.clear();
    QByteArray whole = script;
    whole.replace("{ maximumBytes: 0 }", "{ maxBytes: '1048576', fileName: 'notes' }");
    const QJsonArray out = run(whole, "1");
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].toString().startsWith("notes-")) << out[0].toString().toStdString();
    EXPECT_TRUE(out[0].toString().endsWith(".txt 12 text/plain")) << out[0].toString().toStdString();
}

}  // namespace

namespace {

TEST(PluginFetchStreamText, CharactersAreNeverCut)
{
    struct Case {
        QByteArray pending;
        QString text;
        QByteArray left;
    };
    const Case cases[] = {
        {"5 \xe2", "5 ", "\xe2"},
        {"\xe2\x82\xac", QString::fromUtf8("€"), ""},
        {"\xff\xfe", "", "\xff\xfe"},  // too few to give up on
        {"caf\xe9 au lait", QString::fromUtf8("caf\xef\xbf\xbd au lait"), ""},
        {"", "", ""},
        {"ok \xf0\x9f\x98\x80!", QString::fromUtf8("ok \xf0\x9f\x98\x80!"), ""},
        {"long enough \xf0\x9f\x98", "long enough ", "\xf0\x9f\x98"},
        {"ab\xff"
         "cd",
         "ab",
         "\xff"
         "cd"},  // a bad byte among the last three waits too
        {QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3), ""},
        {"\xef\xbb\xbf"
         "\xef\xbb\xbfx",
         QChar(0xfeff) + QStringLiteral("x"), ""},  // only the first mark goes
    };
    for (const Case& c : cases) {
        QByteArray pending = c.pending;
        EXPECT_EQ(PluginFetchStreamSession::decodePendingUTF8(pending), c.text) << c.pending.toHex().toStdString();
        EXPECT_EQ(pending, c.left) << c.pending.toHex().toStdString();
    }
    QByteArray rest("\xff\xfe");
    EXPECT_EQ(PluginFetchStreamSession::flushPendingUTF8(rest), QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd"));
    EXPECT_TRUE(rest.isEmpty());
}

TEST(PluginFetchStreamText, CheckedBytesBecomeTheSameScriptText)
{
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    const QString texts[] = {QStringLiteral("plain"), QString::fromUtf8("\xe2\x82\xac and \xf0\x9f\x98\x80"),
                             QString::fromUtf16(u"a\0b", 3), QChar(0xfeff) + QStringLiteral("kept")};
    for (const QString& text : texts) {
        const QVariant value = QVariant::fromValue(PluginScriptValues::UTF8Text{text.toUtf8()});
        EXPECT_EQ(PluginScriptValues::text(context, PluginScriptValues::fromVariant(context, value)), text);
    }
    JSGlobalContextRelease(context);
}

// Holds every connection open so that the test decides when each piece of a body goes out.
class HeldServer {
public:
    HeldServer()
    {
        runtimeTestApp();
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) sockets.append(socket);
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    // The connection that carries the next request (a kept-alive one may be reused).
    QTcpSocket* nextRequest()
    {
        QTcpSocket* found = nullptr;
        spinUntil([&] {
            for (QTcpSocket* socket : std::as_const(sockets))
                if (socket->bytesAvailable() > 0) found = socket;
            return found != nullptr;
        });
        if (found) found->readAll();
        return found;
    }
    QTcpServer server;
    QList<QTcpSocket*> sockets;
};

class PluginFetchStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        environment.allowHost = [](const QUrl&) { return true; };
    }
    QStringList out()
    {
        std::lock_guard lock(environment.mutex);
        return QJsonDocument::fromJson(environment.values.value("com.example.stream/out").toUtf8())
            .toVariant()
            .toStringList();
    }
    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
    HeldServer server;
};

TEST_F(PluginFetchStreamTest, BodyArrivesPieceByPieceAndCanBeCancelled)
{
    PluginScriptHost host(package.plugin(
        QStringLiteral("com.example.stream"),
        "var out = []; function report(v) { out.push(v); quivyx.setConfig('out', JSON.stringify(out)); }\n"
        "function performAction(c) {\n"
        "  out = [];\n"
        "  var id = quivyx.fetchStream(c.selectedText, {}, function (e) {\n"
        "    report(e.type + ':' + (e.data || e.status || ''));\n"
        "    if (e.data === 'stop') quivyx.cancelFetchStream(id);\n"
        "  }, function (e) { report('error:' + e.error); });\n"
        "  report('id:' + id.length);\n"
        "}",
        {PluginPermission::network}, {{QStringLiteral("out"), false, {}}}));
    host.loadEntryScript();
    host.executeAsync([&] { host.invokePerformAction({}, ActionContext{.selectedText = server.url("/euro")}, {}); });
    QTcpSocket* socket = server.nextRequest();
    ASSERT_TRUE(socket);
    socket->write("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n5 \xe2\x82\r\n");
    ASSERT_TRUE(spinUntil([&] { return out().size() == 3; }));
    EXPECT_EQ(out(), (QStringList{"id:36", "response:404", "data:5 "}));
    socket->write("5\r\n\xac end\r\n0\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return out().size() == 5; }));
    EXPECT_EQ(out().mid(3), (QStringList{QString::fromUtf8("data:€ end"), "complete:404"}));
    EXPECT_FALSE(PluginAPI::hasActiveFetchStream("com.example.stream"));

    environment.values.clear();
    host.executeAsync([&] { host.invokePerformAction({}, ActionContext{.selectedText = server.url("/stop")}, {}); });
    socket = server.nextRequest();
    ASSERT_TRUE(socket);
    socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nstop\r\n");
    ASSERT_TRUE(spinUntil([&] { return out().size() == 3; }));
    EXPECT_TRUE(PluginAPI::hasActiveFetchStream("com.example.stream"));
    socket->write("4\r\nmore\r\n");
    ASSERT_TRUE(spinUntil([&] { return out().size() == 4; }));
    EXPECT_EQ(out(), (QStringList{"id:36", "response:200", "data:stop", "cancelled:"}));
    EXPECT_FALSE(PluginAPI::hasActiveFetchStream("com.example.stream"));
}

// Answers every request with `total` bytes, written as fast as the connection takes them and
// never more than a MiB ahead of it; counts what it sent.
class FloodServer {
public:
    explicit FloodServer(qint64 total) : m_total(total)
    {
        runtimeTestApp();
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto sent = std::make_shared<qint64>(-1);
                auto pump = [this, socket, sent] {
                    if (*sent < 0) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_total) + "\r\n\r\n");
                        *sent = 0;
                    }
                    static const QByteArray piece(256 * 1024, 'a');
                    while (*sent < m_total && socket->bytesToWrite() < (1 << 20)) {
                        const qint64 size = std::min<qint64>(piece.size(), m_total - *sent);
                        socket->write(piece.constData(), size);
                        *sent += size;
                        lastSent = *sent;
                    }
                };
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, pump] {
                    socket->readAll();
                    pump();
                });
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/flood").arg(server.serverPort()); }
    QTcpServer server;
    // Bytes handed to the connection of the latest request.
    qint64 lastSent = 0;

private:
    qint64 m_total;
};

qint64 fetchStreamStatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

TEST_F(PluginFetchStreamTest, WhatWaitsForASlowScriptStaysBounded)
{
    const qint64 total = qint64(256) << 20;
    FloodServer flood(total);
    // "slow": 20 ms an event, cancelled after 48 events; "fast": everything, 1 ms an event.
    PluginScriptHost host(package.plugin(
        QStringLiteral("com.example.stream"),
        "var out = []; function report(v) { out.push(v); quivyx.setConfig('out', JSON.stringify(out)); }\n"
        "function performAction(c) {\n"
        "  var slow = c.actionTitle === 'slow', total = 0, events = 0, atCancel = 0, id;\n"
        "  out = [];\n"
        "  id = quivyx.fetchStream(c.selectedText, {}, function (e) {\n"
        "    if (e.type === 'data') {\n"
        "      total += e.data.length;\n"
        "      for (var until = Date.now() + (slow ? 20 : 1); Date.now() < until;) {}\n"
        "      if (slow && ++events === 48) { atCancel = total; quivyx.cancelFetchStream(id); }\n"
        "    }\n"
        "    if (e.type === 'complete') report('complete:' + total);\n"
        "    if (e.type === 'cancelled') report('cancelled:' + total + ':' + (total - atCancel));\n"
        "  }, function (e) { report('error:' + e.error); });\n"
        "}",
        {PluginPermission::network}, {{QStringLiteral("out"), false, {}}}));
    host.loadEntryScript();
    runOnHost(host, [] {});
    // The peak resident size from here on.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        clear.write("5");
    }
    const qint64 before = fetchStreamStatusKilobytes("VmRSS:");
    host.executeAsync(
        [&] { host.invokePerformAction({}, ActionContext{.selectedText = flood.url()}, QStringLiteral("slow")); });
    ASSERT_TRUE(spinUntil([&] { return !out().isEmpty(); }, 300000));
    const QStringList slow = out();
    ASSERT_EQ(slow.size(), 1);
    const QStringList parts = slow[0].split(u':');
    ASSERT_EQ(parts.size(), 3) << slow[0].toStdString();
    EXPECT_EQ(parts[0], "cancelled");
    // What came after the cancel had been waiting for the script: a few MiB, not the stream.
    EXPECT_LT(parts[2].toLongLong(), qint64(8) << 20);
    // The sender was held within a few buffers of what the script read (the system's, the
    // network library's and ours), and so was resident memory: unheld, the stream ran 70 to 150
    // MiB ahead and the peak grew by 125 to 230 MiB.
    EXPECT_LT(flood.lastSent, parts[1].toLongLong() + (qint64(48) << 20)) << "read " << parts[1].toStdString();
    const qint64 peak = fetchStreamStatusKilobytes("VmHWM:");
    EXPECT_LT(peak - before, 96 * 1024) << "before " << before << " kB, peak " << peak << " kB";

    // Held and let go again all the way: every byte arrives.
    environment.values.clear();
    host.executeAsync(
        [&] { host.invokePerformAction({}, ActionContext{.selectedText = flood.url()}, QStringLiteral("fast")); });
    ASSERT_TRUE(spinUntil([&] { return !out().isEmpty(); }, 300000));
    EXPECT_EQ(out(), (QStringList{QStringLiteral("complete:%1").arg(total)}));
}

}  // namespace

namespace {

// The real authorization between scripts and the network; only the user's answers are scripted.
class PluginNetworkConsentTest : public PluginNetworkTest {
protected:
    PluginNetworkConsentTest()
        : authorization(
              UserDefaults::suite(QStringLiteral("netauth-runtime-tests")),
              [this](const QString&) { return consenting; },
              [this](const PluginNetworkAuthorizationDialogContext& context) {
                  asked << context.targetValue;
                  return answers.isEmpty() ? PluginNetworkAuthorizationDecision::deny : answers.takeFirst();
              })
    {
        auto plugin = std::make_shared<Plugin>();
        plugin->manifest.identifier = QStringLiteral("com.example.net");
        plugin->packageChecksum = QString(64, QLatin1Char('a'));
        consenting = plugin;
        UserDefaults::suite(QStringLiteral("netauth-runtime-tests"))
            .remove(PluginNetworkAuthorizationManager::defaultsKey);
    }
    void SetUp() override
    {
        PluginNetworkTest::SetUp();
        environment.allowHost = [this](const QUrl& url) {
            return authorization.authorizeHost(consenting, url, QStringLiteral("fetch"), std::nullopt);
        };
    }
    QByteArray fetchScript(const QString& url)
    {
        return "function performAction() { quivyx.fetch('" + url.toUtf8() +
               "', {}, function (r) { report(r.data); }, function (e) { report(e.error); }); }";
    }

    std::shared_ptr<const Plugin> consenting;
    QList<int> answers;
    QStringList asked;
    PluginNetworkAuthorizationManager authorization;
};

TEST_F(PluginNetworkConsentTest, ARefusedRequestSendsNothingAndEveryHopIsAskedFor)
{
    server.routes["/refused"] = RouteServer::answer("200 OK", "should not be seen");
    answers = {PluginNetworkAuthorizationDecision::deny};
    EXPECT_EQ(run(fetchScript(server.url("/refused")), "1"),
              QJsonArray{"Network access was not authorized for this host."});
    EXPECT_TRUE(server.requests.isEmpty());  // 0 hits
    // The dialog names the port: it is not the scheme's default.
    const QString first = QStringLiteral("127.0.0.1:%1").arg(server.server.serverPort());
    EXPECT_EQ(asked, QStringList{first});

    // The redirect's target is another host: asked for on its own, and refused it is never reached.
    RouteServer other;
    other.server.close();
    ASSERT_TRUE(other.server.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    const QString land = QStringLiteral("http://127.0.0.2:%1/land").arg(other.server.serverPort());
    other.routes["/land"] = RouteServer::answer("200 OK", "landed");
    server.routes["/hop"] = RouteServer::answer("302 Found", "", "Location: " + land.toUtf8() + "\r\n");
    asked.clear();
    environment.values.clear();
    answers = {PluginNetworkAuthorizationDecision::alwaysAllow, PluginNetworkAuthorizationDecision::deny};
    EXPECT_EQ(run(fetchScript(server.url("/hop")), "1"),
              QJsonArray{"Network access was not authorized for this host."});
    const QString second = QStringLiteral("127.0.0.2:%1").arg(other.server.serverPort());
    EXPECT_EQ(asked, (QStringList{first, second}));
    EXPECT_EQ(server.requests.keys(), QStringList{"/hop"});
    EXPECT_TRUE(other.requests.isEmpty());  // 0 hits

    // The first host's grant is remembered; the hop is asked for again.
    asked.clear();
    environment.values.clear();
    answers = {PluginNetworkAuthorizationDecision::allowOnce};
    EXPECT_EQ(run(fetchScript(server.url("/hop")), "1"), QJsonArray{"landed"});
    EXPECT_EQ(asked, QStringList{second});
    EXPECT_EQ(other.requests.keys(), QStringList{"/land"});
}

}  // namespace
