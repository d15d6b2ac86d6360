// Raw input event → classified gesture → callback, over a stream of 10,000 events (2,000 drags of
// press, three motions and release), median and 99th percentile; and the press alone with 200
// other windows open (the window manager lists them, minimized), over 200 drags:
//   scripts/test-env env QT_QPA_PLATFORM=xcb <build>/bench/input/input_gesture_bench
// On the live display each event is posted through XTest into an xterm and timed until the event
// monitor has handled it (a monitor registered after the event monitor's notes it) and, for each
// release, until the selection-gesture callback. The fake platform gives the monitor's own cost.
#include "appconfig/AppConfigManager.h"
#include "foundation/UserDefaults.h"
#include "input/EventMonitor.h"
#include "input/VisualOverlayRuntimeState.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11Platform.h"
#include "platform/x11/X11WindowServer.h"
#include "settings/PreferencesManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "input_gesture_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A configuration store of its own in which a plain drag opens the toolbar.
struct Store {
    Store()
    {
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences = std::make_unique<PreferencesManager>(UserDefaults::suite("bench.input." + id),
                                                           UserDefaults::suite("bench.input.standard." + id));
        AppConfigManager::Environment e;
        e.localFilePath = home.filePath("local.json");
        e.subscriptionFilePath = home.filePath("subscription.json");
        e.globalFilePath = home.filePath("global.json");
        e.preferences = preferences.get();
        e.applicationLocation = [](const QString&) { return std::nullopt; };
        e.isAccessibilityTrusted = [] { return true; };
        configs = std::make_unique<AppConfigManager>(e);
        AppBehaviorConfig& b = configs->globalConfig.behavior;
        b.swipeRightTriggerShortcut.reset();
        b.swipeRightTriggerKey.reset();
        b.isSwipeLeftSelectionDisabled = false;
        configs->globalConfig.quickTriggers.clear();
        overlay = std::make_unique<VisualOverlayRuntimeState>(configs.get());
    }
    std::unique_ptr<EventMonitor> makeMonitor()
    {
        EventMonitor::Dependencies d;
        d.configs = configs.get();
        d.preferences = preferences.get();
        d.overlayState = overlay.get();
        d.isTrusted = [] { return true; };
        return std::make_unique<EventMonitor>(d);
    }
    QTemporaryDir home;
    std::unique_ptr<PreferencesManager> preferences;
    std::unique_ptr<AppConfigManager> configs;
    std::unique_ptr<VisualOverlayRuntimeState> overlay;
};

struct Percentiles {
    double median = 0;
    double p99 = 0;
};

Percentiles percentiles(std::vector<double> micros)
{
    if (micros.empty()) return {};
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

void report(benchmark::State& state, const std::vector<double>& events, const std::vector<double>& gestures,
            const std::vector<double>& presses = {})
{
    const Percentiles e = percentiles(events);
    const Percentiles g = percentiles(gestures);
    if (!presses.empty()) {
        const Percentiles p = percentiles(presses);
        state.counters["press_median_us"] = p.median;
        state.counters["press_p99_us"] = p.p99;
    }
    state.counters["events"] = double(events.size());
    state.counters["event_median_us"] = e.median;
    state.counters["event_p99_us"] = e.p99;
    state.counters["gesture_median_us"] = g.median;
    state.counters["gesture_p99_us"] = g.p99;
}

constexpr int kGestures = 2000;  // 5 events each

// Windows of a client of our own, minimized: the window manager manages and lists them.
class ManyWindows {
public:
    explicit ManyWindows(int count)
    {
        if (count == 0) return;
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c)) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t pid = uint32_t(::getpid());
        const char wmClass[] = "quivyx-bench\0QuivyxBench";
        const uint32_t iconic[9] = {2 /* StateHint */, 0, 3 /* IconicState */, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const xcb_window_t w = xcb_generate_id(m_c);
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                                wmClass);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, X11Connection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                                32, 1, &pid);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, iconic);
            xcb_map_window(m_c, w);
        }
        xcb_flush(m_c);
    }
    ~ManyWindows()
    {
        if (m_c) xcb_disconnect(m_c);
    }
    ManyWindows(const ManyWindows&) = delete;
    ManyWindows& operator=(const ManyWindows&) = delete;

private:
    xcb_connection_t* m_c = nullptr;
};

qsizetype managedWindowCount()
{
    const auto list = X11Connection::property(X11Connection::gui(), X11Connection::root(),
                                              X11Connection::atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    return list ? list->values32().size() : 0;
}

// The live display: XTest → X server → XRecord thread → main thread → event monitor → callback,
// with `otherWindows` windows open beside the xterm.
void runLiveGestures(benchmark::State& state, int gestureCount, int otherWindows)
{
    benchApp();
    if (!X11Platform::isAvailable()) {
        state.SkipWithError("needs the X display");
        return;
    }
    const qsizetype managedBefore = managedWindowCount();
    ManyWindows others(otherWindows);
    QElapsedTimer managing;
    managing.start();
    while (managedWindowCount() < managedBefore + otherWindows && managing.elapsed() < 30000) QThread::msleep(20);
    if (managedWindowCount() < managedBefore + otherWindows) {
        state.SkipWithError("the window manager did not list the windows");
        return;
    }
    X11Platform platform;
    platform.install();
    Store store;
    QProcess xterm;
    xterm.start("xterm", {"-T", "QuivyxBenchTerm", "-geometry", "100x30+100+100", "-e", "sh", "-c",
                          "for i in $(seq 40); do echo selectable words for the benchmark $i; done; sleep 600"});
    xterm.waitForStarted();
    std::optional<WindowInfo> window;
    QElapsedTimer waited;
    waited.start();
    while (!window && waited.elapsed() < 20000) {
        for (const WindowInfo& w : platform.windowServer().onScreenWindows().value_or(QList<WindowInfo>()))
            if (w.title == "QuivyxBenchTerm" && w.bounds.width() > 100) window = w;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    if (!window) {
        state.SkipWithError("xterm did not appear");
        return;
    }
    QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(window->windowNumber)});

    std::unique_ptr<EventMonitor> monitor = store.makeMonitor();
    Clock::time_point posted;
    bool handled = false;
    std::vector<double> events, gestures, presses;
    events.reserve(size_t(gestureCount) * 5);
    monitor->onSelectionGesture = [&](const SelectionGestureType&, const InputEvent&) {
        gestures.push_back(std::chrono::duration<double, std::micro>(Clock::now() - posted).count());
    };
    monitor->start();
    // Registered after the event monitor's own: runs once it has handled the event.
    platform.inputMonitor().addGlobalMonitor(
        InputEventMask::leftMouseDown | InputEventMask::leftMouseDragged | InputEventMask::leftMouseUp,
        [&](const InputEvent& e) {
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - posted).count();
            events.push_back(us);
            if (e.type == InputEventType::leftMouseDown) presses.push_back(us);
            handled = true;
        });

    xcb_connection_t* c = X11Connection::gui();
    const xcb_window_t root = X11Connection::root();
    auto post = [&](uint8_t type, uint8_t detail, int x, int y) {
        handled = false;
        posted = Clock::now();
        xcb_test_fake_input(c, type, detail, 0, root, int16_t(x), int16_t(y), 0);
        xcb_flush(c);
        QElapsedTimer guard;
        guard.start();
        while (!handled && guard.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    const int x0 = int(window->bounds.x()) + 30;
    const int y = int(window->bounds.y()) + 120;
    for (auto _ : state) {
        for (int i = 0; i < gestureCount; ++i) {
            const int dir = i % 2 ? -1 : 1;
            const int start = dir > 0 ? x0 : x0 + 300;
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, 0, root, int16_t(start), int16_t(y), 0);
            post(XCB_BUTTON_PRESS, 1, start, y);
            for (int step = 1; step <= 3; ++step) post(XCB_MOTION_NOTIFY, 0, start + dir * step * 100, y);
            post(XCB_BUTTON_RELEASE, 1, start + dir * 300, y);
        }
    }
    monitor.reset();
    report(state, events, gestures, presses);
    xterm.kill();
    xterm.waitForFinished();
}

void BM_XEventToGestureCallback(benchmark::State& state)
{
    runLiveGestures(state, kGestures, 0);
}
BENCHMARK(BM_XEventToGestureCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

// The press of a gesture (the costliest step) with many windows open.
void BM_XPressWith200Windows(benchmark::State& state)
{
    runLiveGestures(state, 200, 200);
}
BENCHMARK(BM_XPressWith200Windows)->Iterations(1)->Unit(benchmark::kMillisecond);

// The event monitor's own share on the fake platform: from the event's delivery to the handler's
// end, and for each release to the callback.
void BM_FakeEventToGestureCallback(benchmark::State& state)
{
    benchApp();
    FakePlatform platform;
    platform.install();
    platform.workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor")});
    platform.workspace().setFrontmost(100, false);
    WindowInfo window;
    window.ownerPID = 100;
    window.ownerName = "Editor";
    window.bounds = QRectF(100, 100, 800, 600);
    platform.windowServer().setWindows({window});
    Store store;
    std::unique_ptr<EventMonitor> monitor = store.makeMonitor();
    Clock::time_point delivered;
    std::vector<double> events, gestures;
    events.reserve(kGestures * 5);
    monitor->onSelectionGesture = [&](const SelectionGestureType&, const InputEvent&) {
        gestures.push_back(std::chrono::duration<double, std::micro>(Clock::now() - delivered).count());
    };
    FakeInputMonitor& input = platform.inputMonitor();
    input.addGlobalMonitor(InputEventMask::all, [&](const InputEvent&) { delivered = Clock::now(); });
    monitor->start();
    input.addGlobalMonitor(InputEventMask::all, [&](const InputEvent&) {
        events.push_back(std::chrono::duration<double, std::micro>(Clock::now() - delivered).count());
    });
    const QPointF from(300, 600);
    for (auto _ : state) {
        for (int i = 0; i < kGestures; ++i) {
            const double dir = i % 2 ? -1 : 1;
            const QPointF start = dir > 0 ? from : from + QPointF(300, 0);
            input.mouseDown(start);
            for (int step = 1; step <= 3; ++step) input.mouseDragged(start + QPointF(dir * step * 100, 0));
            input.mouseUp(start + QPointF(dir * 300, 0));
            input.advanceTime(0.5);
        }
    }
    monitor.reset();
    report(state, events, gestures);
}
BENCHMARK(BM_FakeEventToGestureCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
