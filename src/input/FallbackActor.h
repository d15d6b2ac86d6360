#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "access/AXMenuCommandProbe.h"
#include "foundation/Queues.h"
#include "foundation/Time.h"
#include "input/model/SelectionGestureType.h"
#include "input/model/TextContent.h"

class AXManager;
class ClipboardMonitorSuppression;
struct PasteboardItem;

// Reads a selection by making the frontmost application copy it (its Edit menu's Copy item, or
// Command-C), with the user's pasteboard saved before and put back after, while the clipboard
// monitors ignore every change the cycle makes. One cycle at a time. Pasteboard reads, which may
// wait for a slow owner, run on the actor's own queue, never on the main thread: the snapshot
// within 0.5 s, and the wait for the copy ends 0.5 s after it began, each read within what is left. In a terminal
// nothing is posted and CLIPBOARD is never touched: its selection is PRIMARY, counted only when it was taken at or
// after the press.
class FallbackActor {
public:
    static constexpr Duration copyBudget = std::chrono::milliseconds(500);
    static constexpr Duration pollInterval = std::chrono::milliseconds(20);
    static inline const QString suppressionReason = QStringLiteral("scopedOperation");

    // What the cycle reads from outside; absent members take the shared services.
    struct Dependencies {
        AXManager* ax = nullptr;
        std::function<QCoro::Task<AXEditCommandAvailability>(qint32 pid)> editCommandAvailability;
        std::function<QCoro::Task<MenuCommandPressResult>(qint32 pid)> pressCopyMenuItem;
    };

    static FallbackActor& shared();
    FallbackActor();
    explicit FallbackActor(Dependencies dependencies);
    FallbackActor(const FallbackActor&) = delete;
    FallbackActor& operator=(const FallbackActor&) = delete;

    // Main thread. Absent when nothing usable was copied, or while another cycle runs.
    // `pressServerTime`: the display server's time of the gesture's press (0: unknown), which a
    // terminal's PRIMARY selection must not predate.
    QCoro::Task<std::optional<TextContent>> readSelectionByCopy(SelectionGestureType gesture, bool useCommandC,
                                                                quint32 pressServerTime = 0);

    bool isFallbackInProgress() const { return m_isFallbackInProgress; }

private:
    struct Preflight;
    QCoro::Task<std::optional<TextContent>> copySelectionRoundTrip(const Preflight& preflight, bool useCommandC);
    QCoro::Task<std::optional<TextContent>> readTerminalSelection(const Preflight& preflight, quint32 pressServerTime);

    Dependencies m_dependencies;
    std::atomic<bool> m_isFallbackInProgress{false};
    SerialQueue m_queue{QStringLiteral("com.quivyx.copyFallback")};
};
