#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <mutex>

#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "diagnostics/LogManager.h"
#include "foundation/Scheduler.h"

using namespace std::chrono_literals;

// A virtual clock, captured system-log lines, a fixed frontmost application and no session
// running at start and end of each test.
class DiagnosticsFixture {
public:
    DiagnosticsFixture()
    {
        DiagnosticRecording::shared().stop();
        LogManager::shared().setLogger([this](const QString& line) {
            std::lock_guard guard(mutex);
            lines << line;
        });
        LogManager::shared().setFrontmostApplicationProvider(
            [this]() -> std::optional<FrontmostApplicationInfo> { return frontmost; });
        InMemoryLogStore::shared().clearSynchronously();
        clock.scheduler.advance(1s);
    }
    ~DiagnosticsFixture()
    {
        DiagnosticRecording::shared().stop();
        LogManager::shared().setLogger({});
        LogManager::shared().setFrontmostApplicationProvider({});
        clock.scheduler.advance(1s);
    }

    QStringList capturedLines()
    {
        std::lock_guard guard(mutex);
        return lines;
    }

    ScopedVirtualScheduler clock;
    std::optional<FrontmostApplicationInfo> frontmost =
        FrontmostApplicationInfo{QStringLiteral("TextEdit"), QStringLiteral("com.apple.TextEdit")};
    std::mutex mutex;
    QStringList lines;
};
