#include <benchmark/benchmark.h>

#include <QString>

#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "foundation/Scheduler.h"

using namespace std::chrono_literals;

// A diagnostic event outside a recording session: one atomic load, nothing built.
static void BM_LogOutsideSession(benchmark::State& state)
{
    DiagnosticRecording::shared().stop();
    for (auto _ : state) {
        LogManager::logDiagnostic([] { return QStringLiteral("INPUT mouseDown clickCount=1"); }, "EventMonitor",
                                  std::nullopt, false);
    }
}
BENCHMARK(BM_LogOutsideSession);

// A formatted event catalogue call outside a session.
static void BM_InputEventOutsideSession(benchmark::State& state)
{
    DiagnosticRecording::shared().stop();
    for (auto _ : state) InputDiagnostics::mouseDown(1, 0x100000, false);
}
BENCHMARK(BM_InputEventOutsideSession);

// The same event inside a session: entry, store append, system-log line (written to nowhere here).
static void BM_LogInsideSession(benchmark::State& state)
{
    ScopedVirtualScheduler clock;
    LogManager::shared().setLogger([](const QString& line) { benchmark::DoNotOptimize(line.size()); });
    LogManager::shared().setFrontmostApplicationProvider([]() -> std::optional<FrontmostApplicationInfo> {
        return FrontmostApplicationInfo{"TextEdit", "org.example.edit"};
    });
    DiagnosticRecording::shared().start();
    for (auto _ : state) {
        LogManager::logDiagnostic([] { return QStringLiteral("INPUT mouseDown clickCount=1"); }, "EventMonitor",
                                  std::nullopt, false);
    }
    DiagnosticRecording::shared().stop();
    InMemoryLogStore::shared().clearSynchronously();
    clock.scheduler.advance(1s);
}
BENCHMARK(BM_LogInsideSession);
