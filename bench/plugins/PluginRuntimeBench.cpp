// The plug-in script runtime on the real engine: the process's first engine start, a host's cold
// start (context, a 100 KB entry script, runtime planning), a warm host's availability answer
// awaited from the main thread, a warm action run, 50 hosts answering at once, and a streamed
// 64 MiB response from a loopback server. Medians and 99th percentiles of the single runs.
#include "foundation/HttpClient.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginScriptHost.h"

#include <JavaScriptCore/JavaScript.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

QCoreApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "plugins_runtime_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Keeps what scripts write; nothing reaches the desktop.
class QuietEnvironment : public PluginRuntimeEnvironment {
public:
    QuietEnvironment() { install(this); }
    std::optional<QString> pluginConfigurationValue(const QString&, const QString&, bool) override
    {
        return std::nullopt;
    }
    void setPluginConfigurationValue(const QString& value, const QString&, const QString&, bool) override
    {
        last.set_value(value);
    }
    void writeClipboardText(const QString&) override {}
    bool authorizeHost(const QString&, const QUrl&, const QString&, const std::optional<QVariantMap>&) override
    {
        return true;
    }
    std::promise<QString> last;
};

QuietEnvironment& environment()
{
    static QuietEnvironment* e = new QuietEnvironment;
    return *e;
}

PluginRuntimePlugin benchPlugin(const QString& id, const QByteArray& script,
                                QList<PluginPermission> permissions = {PluginPermission::clipboardWrite})
{
    PluginRuntimePlugin plugin;
    plugin.identifier = id;
    plugin.permissions = permissions;
    plugin.entryScriptPath = QStringLiteral("main.js");
    plugin.readPackageEntry = [script](const QString&) { return std::optional<QByteArray>(script); };
    return plugin;
}

QByteArray hundredKilobyteScript()
{
    QByteArray script = "function isAvailable(c) { return { isAvailable: c.selectedText.length > 0, isContextMatch: "
                        "true }; }\nfunction performAction(c) { quivyx.writeToClipboard(c.selectedText.toUpperCase()); "
                        "}\n";
    for (int i = 0; script.size() < 100 * 1024; ++i)
        script += "function helper" + QByteArray::number(i) +
                  "(text) { var out = []; for (var j = 0; j < text.length; j++) out.push(text.charCodeAt(j) ^ " +
                  QByteArray::number(i % 97) + "); return out.join(','); }\n";
    return script;
}

void waitOnHost(PluginScriptHost& host, std::function<void()> work)
{
    std::promise<void> done;
    host.executeAsync([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

PluginScriptHost::Availability awaitAvailability(PluginScriptHost& host, const ActionContext& context)
{
    QEventLoop loop;
    std::optional<PluginScriptHost::Availability> answer;
    auto task = host.invokeIsAvailable(context, QStringLiteral("Upper"));
    auto consume = [&](QCoro::Task<PluginScriptHost::Availability> t) -> QCoro::Task<void> {
        answer = co_await t;
        loop.quit();
    };
    auto running = consume(std::move(task));
    if (!answer) loop.exec();
    return *answer;
}

void report(benchmark::State& state, std::vector<double> samples, const char* unit)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters[std::string("median_") + unit] = samples[samples.size() / 2];
    state.counters[std::string("p99_") + unit] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void BM_FirstEngineStart(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
        state.counters["first_context_ms"] = double(timer.nsecsElapsed()) / 1e6;
        JSGlobalContextRelease(context);
    }
}
BENCHMARK(BM_FirstEngineStart)->Iterations(1);

void BM_HostColdStart(benchmark::State& state)
{
    benchApp();
    environment();
    const QByteArray script = hundredKilobyteScript();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PluginScriptHost host(benchPlugin(QStringLiteral("com.example.cold"), script));
        host.prepareRuntime();
        bool full = false;
        waitOnHost(host, [&] { full = host.needsFullRuntime(); });
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(full);
    }
    report(state, samples, "ms");
}
BENCHMARK(BM_HostColdStart)->Iterations(50);

void BM_IsAvailableFromMainThread(benchmark::State& state)
{
    benchApp();
    environment();
    PluginScriptHost host(benchPlugin(QStringLiteral("com.example.warm"), hundredKilobyteScript()));
    host.prepareRuntime();
    const ActionContext context{.selectedText = QStringLiteral("hello world")};
    awaitAvailability(host, context);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(awaitAvailability(host, context));
        samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    report(state, samples, "us");
}
BENCHMARK(BM_IsAvailableFromMainThread)->Iterations(2000);

// The same answer when the host's thread has gone to sleep before each call (calls 5 ms apart, as
// a lone call after the user paused): the cost of waking it.
void BM_IsAvailableAfterAPause(benchmark::State& state)
{
    benchApp();
    environment();
    PluginScriptHost host(benchPlugin(QStringLiteral("com.example.paused"), hundredKilobyteScript()));
    host.prepareRuntime();
    const ActionContext context{.selectedText = QStringLiteral("hello world")};
    awaitAvailability(host, context);
    std::vector<double> samples;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(awaitAvailability(host, context));
        samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    report(state, samples, "us");
}
BENCHMARK(BM_IsAvailableAfterAPause)->Iterations(400)->UseRealTime();

void BM_WarmPerformAction(benchmark::State& state)
{
    benchApp();
    environment();
    PluginScriptHost host(benchPlugin(QStringLiteral("com.example.perform"), hundredKilobyteScript()));
    host.prepareRuntime();
    const ActionContext context{.selectedText = QStringLiteral("make this loud")};
    waitOnHost(host, [&] { host.invokePerformAction({}, context, QStringLiteral("Upper")); });
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        waitOnHost(host, [&] { host.invokePerformAction({}, context, QStringLiteral("Upper")); });
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, samples, "ms");
}
BENCHMARK(BM_WarmPerformAction)->Iterations(2000);

void BM_FiftyHostsAnswering(benchmark::State& state)
{
    benchApp();
    environment();
    const QByteArray script = hundredKilobyteScript();
    std::vector<std::unique_ptr<PluginScriptHost>> hosts;
    for (int i = 0; i < 50; ++i) {
        hosts.push_back(
            std::make_unique<PluginScriptHost>(benchPlugin(QStringLiteral("com.example.h%1").arg(i), script)));
        hosts.back()->prepareRuntime();
    }
    const ActionContext context{.selectedText = QStringLiteral("hello")};
    for (auto& host : hosts) awaitAvailability(*host, context);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        int answered = 0;
        std::vector<QCoro::Task<void>> running;
        // One lambda for all: its captures must outlive every suspended call.
        auto consume = [&](QCoro::Task<PluginScriptHost::Availability> t) -> QCoro::Task<void> {
            co_await t;
            if (++answered == int(hosts.size())) loop.quit();
        };
        for (auto& host : hosts) running.push_back(consume(host->invokeIsAvailable(context, QStringLiteral("Upper"))));
        if (answered < int(hosts.size())) loop.exec();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, samples, "ms");
}
BENCHMARK(BM_FiftyHostsAnswering)->Iterations(200);

// Serves one 64 MiB body from its own thread, as fast as the socket takes it.
class BulkServer : public QThread {
public:
    static constexpr qint64 bodyBytes = 64LL << 20;
    quint16 port = 0;
    std::promise<void> listening;
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        port = server.serverPort();
        listening.set_value();
        const QByteArray piece(64 * 1024, 'x');
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, piece] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n\r\n");
                auto sent = std::make_shared<qint64>(0);
                auto more = [socket, piece, sent] {
                    while (*sent < bodyBytes && socket->bytesToWrite() < 4 * piece.size()) {
                        socket->write(piece);
                        *sent += piece.size();
                    }
                    if (*sent >= bodyBytes && socket->bytesToWrite() == 0) socket->disconnectFromHost();
                };
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                more();
            });
        });
        exec();
    }
};

void BM_FetchStreamThroughput(benchmark::State& state)
{
    benchApp();
    environment();
    BulkServer server;
    server.start();
    server.listening.get_future().wait();
    const QByteArray script = "function performAction(c) { var n = 0; quivyx.fetchStream(c.selectedText, {}, "
                              "function (e) { if (e.type === 'data') n += e.data.length; "
                              "if (e.type === 'complete') quivyx.setConfig('n', String(n)); }, "
                              "function (e) { quivyx.setConfig('n', 'error ' + e.error); }); }";
    PluginRuntimePlugin plugin = benchPlugin(QStringLiteral("com.example.stream"), script, {PluginPermission::network});
    plugin.configuration = {{QStringLiteral("n"), false, {}}};
    PluginScriptHost host(plugin);
    host.prepareRuntime();
    const ActionContext context{.selectedText = QStringLiteral("http://127.0.0.1:%1/bulk").arg(server.port)};
    for (auto _ : state) {
        environment().last = std::promise<QString>();
        auto done = environment().last.get_future();
        QElapsedTimer timer;
        timer.start();
        host.executeAsync([&] { host.invokePerformAction({}, context, std::nullopt); });
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const QString received = done.get();
        if (received.toLongLong() != BulkServer::bodyBytes) state.SkipWithError(qPrintable(received));
        state.counters["MB_per_s"] = double(BulkServer::bodyBytes) / 1e6 / seconds;
    }
    server.quit();
    server.wait();
}
BENCHMARK(BM_FetchStreamThroughput)->Iterations(3);

// The same body through the URL loading wrapper alone, for comparison.
void BM_HttpClientStreamBaseline(benchmark::State& state)
{
    benchApp();
    BulkServer server;
    server.start();
    server.listening.get_future().wait();
    for (auto _ : state) {
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/bulk").arg(server.port));
        request.timeoutSeconds = 600;
        qint64 received = 0;
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        auto consume = [&](HttpRequest r) -> QCoro::Task<void> {
            auto sending =
                HttpClient::shared().send(std::move(r), [&received](const HttpResponse&, const QByteArray& chunk) {
                    received += chunk.size();
                    return true;
                });
            co_await sending;
            loop.quit();
        };
        auto running = consume(request);
        if (received < BulkServer::bodyBytes) loop.exec();
        state.counters["MB_per_s"] = double(received) / 1e6 / (double(timer.nsecsElapsed()) / 1e9);
    }
    server.quit();
    server.wait();
}
BENCHMARK(BM_HttpClientStreamBaseline)->Iterations(3);

}  // namespace
