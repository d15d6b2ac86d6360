// The AI response bubble under a streaming answer and the poster of a long one, offscreen.
// Streaming: 2,000 updates of ten characters each, one every 10 ms of a virtual clock (20 s of
// stream), through the bubble's own update path; each update is timed on the main thread (the
// update call and the frame work it causes; the layout threads run beside it). Poster: a fitted
// poster of a 3,000-character answer built and rendered to PNG.
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleDirectResponseRefreshCoordinator.h"
#include "ai/bubble/AIResponseBubblePoster.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakePlatform.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {
QString benchText(int characters)
{
    const QString words = QStringLiteral("The answer streams in word by word, 流式回答逐字到达，😀 ");
    QString text;
    while (text.size() < characters) text += words;
    return text.left(characters);
}

// CPU time of the calling thread: main-thread work without the time the machine gave to others.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

void BM_StreamingUpdates(benchmark::State& state)
{
    FakePlatform platform;
    platform.install();
    for (auto _ : state) {
        ScopedVirtualScheduler clock;
        auto config = AIResponseBubbleConfiguration::fromOptions({{"state", "writing"}}, "Bench", true);
        AIResponseBubbleController bubble(config, QPointF(200, 200));
        bubble.showBubble();
        QCoreApplication::processEvents();
        const QString full = benchText(20000);
        std::vector<double> times;
        std::vector<double> cpuTimes;
        int configurationBuilds = bubble.configurationCoordinator().buildCount;
        int layoutBuilds = bubble.directResponseRefreshCoordinator().buildCount;
        QElapsedTimer timer;
        for (int i = 1; i <= 2000; ++i) {
            timer.start();
            double cpu = threadCpuMs();
            bubble.applyUpdate(
                AIResponseBubbleUpdate::fromOptions({{"text", full.left(i * 10)}, {"state", "writing"}}));
            clock.scheduler.advance(10ms);
            QCoreApplication::processEvents();
            double main = timer.nsecsElapsed() / 1e6;
            double mainCpu = threadCpuMs() - cpu;
            bubble.configurationCoordinator().waitForBuilds();
            bubble.directResponseRefreshCoordinator().waitForBuilds();
            timer.start();
            cpu = threadCpuMs();
            QCoreApplication::processEvents();
            clock.scheduler.runDue();
            main += timer.nsecsElapsed() / 1e6;
            mainCpu += threadCpuMs() - cpu;
            times.push_back(main);
            cpuTimes.push_back(mainCpu);
        }
        state.counters["median_ms"] = percentile(times, 0.5);
        state.counters["p99_ms"] = percentile(times, 0.99);
        state.counters["max_ms"] = percentile(times, 1.0);
        state.counters["cpu_median_ms"] = percentile(cpuTimes, 0.5);
        state.counters["cpu_p99_ms"] = percentile(cpuTimes, 0.99);
        state.counters["configuration_builds"] = bubble.configurationCoordinator().buildCount - configurationBuilds;
        state.counters["layout_builds"] = bubble.directResponseRefreshCoordinator().buildCount - layoutBuilds;
        bubble.closeBubble(false);
    }
}
BENCHMARK(BM_StreamingUpdates)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Poster3000Characters(benchmark::State& state)
{
    AIResponseBubblePosterContent content{"Rewrite",          "", "Summarize the report", benchText(3000),
                                          "2026.12.17 10:30", 420};
    AIResponseBubblePoster::Screen screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 2};
    for (auto _ : state) {
        auto view = AIResponseBubblePoster::makeFittedPosterView(content, screen);
        auto png = AIResponseBubblePoster::posterPNGData(view.get(), 28, screen.scale);
        benchmark::DoNotOptimize(png);
        if (!png) state.SkipWithError("no poster");
    }
}
BENCHMARK(BM_Poster3000Characters)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
