// Cost of the input and selection paths on a live X display:
//   scripts/test-env env QT_QPA_PLATFORM=xcb <build>/bench/platform/platform_input_bench
#include "platform/InputMonitor.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11Pasteboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

#include <atomic>

namespace {
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "platform_input_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

// One synthetic pointer motion, from the XTest request to our monitor's callback on the main
// thread (server, XRecord thread, queued delivery).
void BM_RawInputEventToMonitorCallback(benchmark::State& state)
{
    app();
    if (!X11Connection::isQtConnection()) {
        state.SkipWithError("needs the X display");
        return;
    }
    X11InputMonitor monitor;
    int seen = 0;
    monitor.addGlobalMonitor(InputEventMask::bit(InputEventType::mouseMoved), [&](const InputEvent&) { ++seen; });
    xcb_connection_t* c = X11Connection::gui();
    const xcb_window_t root = X11Connection::root();
    // The server sends recorded data when it writes to some client, as it does all the time in a
    // session; here one client listens to pointer motion on the root to stand in for that.
    xcb_connection_t* listener = X11Connection::open();
    const uint32_t mask = XCB_EVENT_MASK_POINTER_MOTION;
    xcb_change_window_attributes(listener, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));
    int x = 100;
    for (auto _ : state) {
        const int before = seen;
        x = x == 100 ? 101 : 100;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, 0, root, int16_t(x), 100, 0);
        xcb_flush(c);
        while (seen == before) QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (xcb_generic_event_t* e = xcb_poll_for_event(listener)) free(e);
    }
    xcb_disconnect(listener);
}
BENCHMARK(BM_RawInputEventToMonitorCallback)->Unit(benchmark::kMicrosecond);

// One read of the PRIMARY selection owned by another program (xclip).
void BM_PrimarySelectionRead(benchmark::State& state)
{
    app();
    if (!X11Connection::isQtConnection()) {
        state.SkipWithError("needs the X display");
        return;
    }
    X11Pasteboard pb;
    pb.setTimeout(0.2);
    QTemporaryFile file;
    file.open();
    file.write("a selected sentence of ordinary length, as a user would select it");
    file.flush();
    QProcess owner;
    // xclip reports every request it serves: nobody reads that here.
    owner.setStandardOutputFile(QProcess::nullDevice());
    owner.setStandardErrorFile(QProcess::nullDevice());
    owner.start("xclip", {"-quiet", "-i", "-selection", "primary", file.fileName()});
    owner.waitForStarted();
    // Until xclip owns it (the previous run's owner may still be going away).
    for (int i = 0; i < 100 && !pb.primarySelection(); ++i) QThread::msleep(20);
    pb.setTimeout(1.0);
    for (auto _ : state) {
        auto text = pb.primarySelection();
        if (!text) {
            state.SkipWithError("no PRIMARY text");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    owner.kill();
    owner.waitForFinished();
}
BENCHMARK(BM_PrimarySelectionRead)->Unit(benchmark::kMicrosecond);

// A full read of the CLIPBOARD of another owner (targets and text), for comparison.
void BM_ClipboardItemsRead(benchmark::State& state)
{
    app();
    if (!X11Connection::isQtConnection()) {
        state.SkipWithError("needs the X display");
        return;
    }
    X11Pasteboard reader;
    X11Pasteboard owner;
    PasteboardItem item;
    item.setString(PasteboardType::string, QStringLiteral("clipboard text"));
    item.setData(PasteboardType::html, "<b>clipboard text</b>");
    owner.writeItems({item});
    while (reader.changeCount() == 0) QThread::msleep(1);
    for (auto _ : state) {
        // A new change count each time would be needed to skip the cache: read through the worker.
        std::atomic<bool> done = false;
        reader.readItemsAsync([&](auto items) {
            benchmark::DoNotOptimize(items);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
BENCHMARK(BM_ClipboardItemsRead)->Unit(benchmark::kMicrosecond);
}  // namespace
