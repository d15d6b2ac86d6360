// From a display request to the page's initialization: the first window of the process (the
// browser engine starting; and, in a process of its own, after the shell's warm start) and later ones (a window closed,
// then shown again). Run on an X display (scripts/test-env). Later windows are shown back to back, and as a user opens
// them, a while after the previous one closed (the page made ahead has its renderer up by then). Also an interface
// call's round trip from a warm page through the plug-in's script host and back to the page's promise.
#include "foundation/AppGroupContainer.h"
#include "plugins/PluginManager.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/runtime/PluginRuntime.h"
#include "plugins/web/PluginUIManager.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindowController.h"
#include "ui/web/LocalPageProfile.h"
#include "ui/web/LocalPageView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>

#include <benchmark/benchmark.h>

namespace {

struct PluginWindowBench {
    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginUIManager> ui;
    int shown = 0;

    PluginWindowBench()
    {
        const QString folder = sharedPluginsDirectoryURL().toLocalFile();
        QDir().mkpath(folder);
        QuivyxSourceFileMap files;
        files.insert("manifest.json",
                     R"({"identifier":"bench.window","name":"Window","author":"Bench",)"
                     R"("description":"D","version":"1.0","actions":[{"title":"Run","script":"main.js"}]})");
        files.insert("main.js", "function performAction() {}");
        files.insert("ui/index.html", "<!DOCTYPE html><html><head><link rel=stylesheet href='../assets/style.css'>"
                                      "</head><body><h1>Bench</h1><script>window.quivyx_initialize = function (c) "
                                      "{ console.log('ready ' + c.selectedText); };</script></body></html>");
        files.insert("assets/style.css", "body { font: 14px sans-serif; margin: 12px }");
        QFile out(QDir(folder).filePath("bench.window.quivyxx"));
        out.open(QIODevice::WriteOnly);
        out.write(DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard));
        out.close();
        manager = std::make_unique<PluginManager>();
        bool loaded = false;
        manager->loadPlugins([&loaded](const PluginList&) { loaded = true; });
        while (!loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        PluginRuntime::install();
        ui = std::make_unique<PluginUIManager>(manager.get());
    }

    // The page times one call itself (performance.now around the promise), so the request to
    // start it is not counted; milliseconds.
    double roundTripOnce(PluginWebViewController* page)
    {
        double milliseconds = -1;
        const QMetaObject::Connection connection =
            QObject::connect(page, &PluginWebViewController::logLine, [&milliseconds](const QString& line) {
                if (line.startsWith(QLatin1String("rt "))) milliseconds = line.mid(3).toDouble();
            });
        page->evaluateScript(
            QStringLiteral("(function () { var t = performance.now(); quivyx.call('storage.get', { key: 'k' }).then("
                           "function () { console.log('rt ' + (performance.now() - t)); }); })()"));
        while (milliseconds < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
        return milliseconds;
    }

    // Shows the window and runs until its page was initialized; the elapsed seconds, and the
    // main thread's CPU seconds in `cpu` when given.
    double displayOnce(double* cpu = nullptr)
    {
        const QString windowID = QStringLiteral("W%1").arg(++shown);
        bool ready = false;
        ActionContext context;
        context.selectedText = QStringLiteral("text");
        timespec cpuStart{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        QElapsedTimer timer;
        timer.start();
        ui->displayUI("bench.window", "ui/index.html", {}, windowID, context);
        PluginWindowController* controller = ui->controllerForWindow(windowID);
        if (!controller) return -1;
        QObject::connect(controller->pluginVC(), &PluginWebViewController::logLine,
                         [&ready](const QString& line) { ready = line.startsWith(QLatin1String("ready")); });
        while (!ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = timer.nsecsElapsed() / 1e9;
        timespec cpuEnd{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        if (cpu) *cpu = double(cpuEnd.tv_sec - cpuStart.tv_sec) + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
        ui->closeWindow(windowID);
        QCoreApplication::processEvents();
        return seconds;
    }
};

// Made in main, after the application object, and gone before it.
PluginWindowBench* pluginWindowBenchInstance = nullptr;

PluginWindowBench& pluginWindowBench()
{
    return *pluginWindowBenchInstance;
}

// Runs the event loop for a while without a window.
void pluginWindowBenchIdle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BM_DisplayUIFirstWindow(benchmark::State& state)
{
    PluginWindowBench& bench = pluginWindowBench();
    // Once per process: only the first window starts the engine.
    static double cpu = 0;
    static const double first = bench.displayOnce(&cpu);
    for (auto _ : state) state.SetIterationTime(first);
    state.counters["first_ms"] = first * 1000;
    state.counters["cpu_ms"] = cpu * 1000;
}
BENCHMARK(BM_DisplayUIFirstWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The argument that makes the bench one first window after a warm start, printed, and nothing else.
constexpr const char* pluginWindowBenchWarmArgument = "--first-window-after-warm-start";
// How long the shell and the user leave the warm start to itself before the window is asked for.
constexpr int pluginWindowBenchWarmPauseMs = 3000;

// The warm start as the shell makes it, a pause, then the first window: one process each, as the
// engine starts once per process.
int pluginWindowBenchWarmFirstWindow(PluginWindowBench& bench)
{
    QElapsedTimer timer;
    timer.start();
    LocalPageProfile::warmUp();
    // The longest the warm start held the main thread: the call, or a turn of the loop after it.
    double longestMs = timer.nsecsElapsed() / 1e6;
    timer.start();
    while (timer.elapsed() < pluginWindowBenchWarmPauseMs) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestMs = std::max(longestMs, turn.nsecsElapsed() / 1e6);
        QThread::msleep(1);
    }
    const bool renderer = LocalPageProfile::standby() && LocalPageProfile::standby()->renderProcessPid() > 0;
    double cpu = 0;
    const double seconds = bench.displayOnce(&cpu);
    printf("warm-first %f %f %d %f\n", seconds * 1000, cpu * 1000, renderer ? 1 : 0, longestMs);
    fflush(stdout);
    return seconds < 0 ? 1 : 0;
}

void BM_DisplayUIFirstWindowAfterWarmStart(benchmark::State& state)
{
    double cpu = 0, rendererUp = 0, longestTurn = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(pluginWindowBenchWarmArgument)});
        child.waitForFinished(120000);
        QStringList fields;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("warm-first ")) fields = QString::fromUtf8(line).split(QLatin1Char(' '));
        if (fields.size() != 5) {
            state.SkipWithError("the warm-start process gave no figure");
            return;
        }
        state.SetIterationTime(fields[1].toDouble() / 1000);
        cpu = fields[2].toDouble();
        rendererUp = fields[3].toDouble();
        longestTurn = fields[4].toDouble();
    }
    state.counters["cpu_ms"] = cpu;
    state.counters["pause_ms"] = pluginWindowBenchWarmPauseMs;
    // 1 when the page made ahead had its renderer up at the end of the pause.
    state.counters["renderer_up"] = rendererUp;
    state.counters["warm_block_ms"] = longestTurn;
}
BENCHMARK(BM_DisplayUIFirstWindowAfterWarmStart)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_DisplayUIAfterFirst(benchmark::State& state)
{
    PluginWindowBench& bench = pluginWindowBench();
    for (auto _ : state) state.SetIterationTime(bench.displayOnce());
}
BENCHMARK(BM_DisplayUIAfterFirst)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A user opens the next window a while after closing the last; the pause is not counted.
constexpr int pluginWindowBenchPauseMs = 1000;

void BM_DisplayUIAfterPause(benchmark::State& state)
{
    PluginWindowBench& bench = pluginWindowBench();
    for (auto _ : state) {
        state.PauseTiming();
        pluginWindowBenchIdle(pluginWindowBenchPauseMs);
        state.ResumeTiming();
        state.SetIterationTime(bench.displayOnce());
    }
    state.counters["pause_ms"] = pluginWindowBenchPauseMs;
}
BENCHMARK(BM_DisplayUIAfterPause)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_InterfaceCallRoundTrip(benchmark::State& state)
{
    PluginWindowBench& bench = pluginWindowBench();
    bench.displayOnce();  // not the first view of the process
    const QString windowID = QStringLiteral("warm");
    bool ready = false;
    bench.ui->displayUI("bench.window", "ui/index.html", {}, windowID, ActionContext());
    PluginWebViewController* page = bench.ui->controllerForWindow(windowID)->pluginVC();
    QObject::connect(page, &PluginWebViewController::logLine,
                     [&ready](const QString& line) { ready = ready || line.startsWith(QLatin1String("ready")); });
    while (!ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int i = 0; i < 20; ++i) bench.roundTripOnce(page);  // host made, script loaded
    std::vector<double> times;
    for (auto _ : state) {
        const double milliseconds = bench.roundTripOnce(page);
        times.push_back(milliseconds);
        state.SetIterationTime(milliseconds / 1000);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    bench.ui->closeWindow(windowID);
}
BENCHMARK(BM_InterfaceCallRoundTrip)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The application object lives on main's stack: as a static it would go after Qt's own globals
// and its clean-up routines would touch them (a crash at exit).
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    LocalPageView::prepareProcess();
    QApplication app(argc, argv);
    PluginWindowBench bench;
    int status = 0;
    if (argc > 1 && qstrcmp(argv[1], pluginWindowBenchWarmArgument) == 0) {
        status = pluginWindowBenchWarmFirstWindow(bench);
    } else {
        pluginWindowBenchInstance = &bench;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // Ends as the application does, through its event loop.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    pluginWindowBenchInstance = nullptr;
    return status;
}
