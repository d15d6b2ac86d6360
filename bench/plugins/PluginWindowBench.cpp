// From a display request to the page's initialization: the first window of the process (the
// browser engine starting) and later ones (a window closed, then shown again). Run on an X
// display (scripts/test-env).
#include "foundation/AppGroupContainer.h"
#include "plugins/PluginManager.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/web/PluginUIManager.h"
#include "plugins/web/PluginWebViewController.h"
#include "plugins/web/PluginWindowController.h"
#include "ui/web/LocalPageView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct PluginWindowBench {
    QTemporaryDir home;
    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginUIManager> ui;
    int shown = 0;

    PluginWindowBench()
    {
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        LocalPageView::prepareProcess();
        static int argc = 1;
        static char name[] = "plugins_window_bench";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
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
        ui = std::make_unique<PluginUIManager>(manager.get());
    }

    // Shows the window and runs until its page was initialized; the elapsed seconds.
    double displayOnce()
    {
        const QString windowID = QStringLiteral("W%1").arg(++shown);
        bool ready = false;
        ActionContext context;
        context.selectedText = QStringLiteral("text");
        QElapsedTimer timer;
        timer.start();
        ui->displayUI("bench.window", "ui/index.html", {}, windowID, context);
        PluginWindowController* controller = ui->controllerForWindow(windowID);
        if (!controller) return -1;
        QObject::connect(controller->pluginVC(), &PluginWebViewController::logLine,
                         [&ready](const QString& line) { ready = line.startsWith(QLatin1String("ready")); });
        while (!ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = timer.nsecsElapsed() / 1e9;
        ui->closeWindow(windowID);
        QCoreApplication::processEvents();
        return seconds;
    }
};

PluginWindowBench& pluginWindowBench()
{
    static PluginWindowBench bench;
    return bench;
}

void BM_DisplayUIFirstWindow(benchmark::State& state)
{
    PluginWindowBench& bench = pluginWindowBench();
    // Once per process: only the first window starts the engine.
    static const double first = bench.displayOnce();
    for (auto _ : state) state.SetIterationTime(first);
    state.counters["first_ms"] = first * 1000;
}
BENCHMARK(BM_DisplayUIFirstWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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

}  // namespace
