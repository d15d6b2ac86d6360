#include "WebTestSupport.h"

#include "ui/WebModule.h"
#include "ui/web/LocalPageView.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
void enginePageWrite(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A loopback UDP server that counts what it receives.
struct EngineUdpSink {
    EngineUdpSink()
    {
        EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                socket.receiveDatagram();
                ++datagrams;
            }
        });
    }
    QUdpSocket socket;
    int datagrams = 0;
};
}  // namespace

TEST(WebModule, EngineFlagsKeepTheUsersAndAddOurs)
{
    const struct {
        const char* user;
        const char* expected;
    } cases[] = {
        {"", "--disable-gpu --force-webrtc-ip-handling-policy=disable_non_proxied_udp "
             "--proxy-server=socks5://127.0.0.1:1 --proxy-bypass-list=<-loopback> "
             "--disable-blink-features=WebTransport"},
        // Theirs stay; a policy or proxy of theirs gives way; a feature list of theirs joins ours.
        {"--disable-gpu  --lang=de --force-webrtc-ip-handling-policy=default --disable-blink-features=Foo,Bar "
         "--proxy-server=http://p:8080 --no-proxy-server",
         "--disable-gpu --lang=de --force-webrtc-ip-handling-policy=disable_non_proxied_udp "
         "--proxy-server=socks5://127.0.0.1:1 --proxy-bypass-list=<-loopback> "
         "--disable-blink-features=WebTransport,Foo,Bar"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebModule::engineFlags(c.user), QByteArray(c.expected)) << c.user;
    // Applied twice, the same.
    const QByteArray once = WebModule::engineFlags("--lang=de");
    EXPECT_EQ(WebModule::engineFlags(once), once);

    EXPECT_TRUE(WebModule::sandboxOff(true, false));
    EXPECT_TRUE(WebModule::sandboxOff(false, true));
    EXPECT_FALSE(WebModule::sandboxOff(false, false));
}

// A page with no permission reaches no peer: no STUN binding, no TURN allocation (over UDP or
// TCP), no QUIC datagram, whatever it asks of WebRTC and WebTransport.
TEST(LocalPageView, PagesSendNothingToPeerOrQuicServers)
{
    EngineUdpSink stun, turnUdp, quic;
    QTcpServer turnTcp;
    ASSERT_TRUE(turnTcp.listen(QHostAddress::LocalHost));
    int turnTcpConnections = 0;
    QObject::connect(&turnTcp, &QTcpServer::newConnection, [&] {
        ++turnTcpConnections;
        delete turnTcp.nextPendingConnection();
    });

    QTemporaryDir folder;
    enginePageWrite(folder.path() + "/index.html", QStringLiteral(R"(<!DOCTYPE html><html><body><script>
(async function () {
  var report = { rtc: typeof RTCPeerConnection, webTransport: typeof WebTransport };
  try {
    var pc = new RTCPeerConnection({ iceServers: [
      { urls: "stun:127.0.0.1:%1" },
      { urls: ["turn:127.0.0.1:%2?transport=udp", "turn:127.0.0.1:%3?transport=tcp"],
        username: "page-chosen", credential: "page-chosen-data" } ] });
    pc.createDataChannel("data");
    var candidates = [];
    var gathered = new Promise(function (resolve) {
      pc.onicecandidate = function (e) { if (e.candidate) candidates.push(e.candidate.candidate); else resolve(); };
    });
    await pc.setLocalDescription(await pc.createOffer());
    await gathered;
    report.candidates = candidates;
  } catch (e) { report.rtcError = String(e); }
  try {
    var transport = new WebTransport("https://127.0.0.1:%4/");
    await transport.ready;
  } catch (e) { report.webTransportError = String(e); }
  window.webkit.messageHandlers.pageBridge.postMessage(report);
})();
</script></body></html>)")
                                                     .arg(stun.socket.localPort())
                                                     .arg(turnUdp.socket.localPort())
                                                     .arg(turnTcp.serverPort())
                                                     .arg(quic.socket.localPort())
                                                     .toUtf8());
    LocalPageView view(folder.path(), {"pageBridge"});
    QJsonObject report;
    bool reported = false;
    QObject::connect(&view, &LocalPageView::messageReceived, [&](const QString&, const QJsonValue& body) {
        report = body.toObject();
        reported = true;
    });
    ASSERT_TRUE(webLoad(view, "index.html"));
    const auto anyReceived = [&] {
        return stun.datagrams + turnUdp.datagrams + quic.datagrams + turnTcpConnections > 0;
    };
    ASSERT_TRUE(webWaitUntil([&] { return reported || anyReceived(); }, 60000));
    // Whatever was on its way when the page reported.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const std::string seen = QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(stun.datagrams, 0) << seen;
    EXPECT_EQ(turnUdp.datagrams, 0) << seen;
    EXPECT_EQ(turnTcpConnections, 0) << seen;
    EXPECT_EQ(quic.datagrams, 0) << seen;
    EXPECT_EQ(report.value("webTransport").toString(), "undefined") << seen;
}

// A child run of this program (below) shows one page and ends; the engine's context dump stays
// off stderr unless the logging rules ask for it, and as root the page shows without the sandbox
// switch in the environment.
TEST(LocalPageView, EngineStartsAsRootAndKeepsItsContextDumpOffStderr)
{
    const auto run = [](const QString& loggingRules) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
        environment.insert("QUIVYX_LOCAL_PAGE_CHILD", "1");
        if (loggingRules.isEmpty())
            environment.remove("QT_LOGGING_RULES");
        else
            environment.insert("QT_LOGGING_RULES", loggingRules);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=LocalPageChild.ShowsOnePage", "--gtest_also_run_disabled_tests"});
        EXPECT_TRUE(child.waitForFinished(120000));
        return std::make_pair(child.exitCode(), QString::fromLocal8Bit(child.readAllStandardError()));
    };
    const auto [status, errors] = run({});
    EXPECT_EQ(status, 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("qt.webenginecontext")) << errors.toStdString();
    if (::geteuid() == 0) EXPECT_FALSE(errors.contains("--no-sandbox")) << errors.toStdString();

    const auto [asked, dump] = run("qt.webenginecontext.info=true");
    EXPECT_EQ(asked, 0) << dump.toStdString();
    EXPECT_TRUE(dump.contains("qt.webenginecontext")) << dump.toStdString();
}

TEST(LocalPageChild, ShowsOnePage)
{
    if (qgetenv("QUIVYX_LOCAL_PAGE_CHILD") != "1") GTEST_SKIP() << "run by the test above";
    QTemporaryDir folder;
    enginePageWrite(folder.path() + "/index.html", "<html><body>shown</body></html>");
    LocalPageView view(folder.path(), QStringList{});
    ASSERT_TRUE(webLoad(view, "index.html"));
    EXPECT_EQ(webEvaluate(view.page(), "document.body.textContent").toString(), "shown");
}
