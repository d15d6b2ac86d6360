// Mouse-up to toolbar: the quivyx binary watches an xterm; a drag over a word is posted through
// XTest, and the time from the release to the toolbar window's MapNotify is taken from our own X
// connection. The route's 0.1 s debounce is subtracted (the toolbar delay is 0). Median of 50
// selections, each toolbar dismissed by a click elsewhere before the next. Run under
// scripts/test-env.
#include "appconfig/AppConfigManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "app/x11/PlainDragHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {
constexpr double roadBenchDebounceMs = 100.0;

struct RoadBenchX {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, int16_t(x),
                            int16_t(y), 0);
    }
    void move(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void flush() { xcb_flush(c); }

    // Waits for a map (or unmap) of a top-level window; the time it arrived, or none.
    std::optional<qint64> waitFor(uint8_t type, const QElapsedTimer& clock, qint64 timeoutMs)
    {
        const qint64 end = clock.elapsed() + timeoutMs;
        while (clock.elapsed() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                const uint8_t kind = event->response_type & 0x7f;
                free(event);
                if (kind == type) return clock.nsecsElapsed();
            }
            QThread::usleep(200);
        }
        return std::nullopt;
    }
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) free(event);
    }
};

QString roadBenchTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int selections = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    // The guide is done and a plain drag selects (xterm takes Ctrl+press for its menu).
    if (!preparePlainDragHome()) return 1;

    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {"-T", "QuivyxRoadBench", "-geometry", "60x8+200+200", "-e", "sh", "-c",
                                          "printf '\\n\\n\\n   quivyxroad other words\\n'; exec sleep 600"});
    QString window;
    for (int i = 0; i < 100 && window.isEmpty(); ++i) {
        QThread::msleep(100);
        window = roadBenchTool("xdotool", {"search", "--name", "QuivyxRoadBench"}).section('\n', 0, 0);
    }
    if (window.isEmpty()) return 1;
    roadBenchTool("xdotool", {"windowactivate", "--sync", window});
    int left = 0, top = 0;
    for (const QString& line : roadBenchTool("xwininfo", {"-id", window}).split('\n')) {
        if (line.contains("Absolute upper-left X:")) left = line.section(':', 1).trimmed().toInt();
        if (line.contains("Absolute upper-left Y:")) top = line.section(':', 1).trimmed().toInt();
    }

    QProcess quivyx;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUIVYX_TESTING"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUIVYX_HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QUIVYX_REPORT_READY"), QStringLiteral("1"));
    quivyx.setProcessEnvironment(env);
    quivyx.start(QStringLiteral(QUIVYX_BINARY), {});
    QByteArray err;
    for (int i = 0; i < 400 && !err.contains("Quivyx: ready"); ++i) {
        quivyx.waitForReadyRead(50);
        err += quivyx.readAllStandardError();
    }
    if (!err.contains("Quivyx: ready")) return 1;

    RoadBenchX x;
    x.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x.c)) return 1;
    x.root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
    x.flush();

    // The word fills columns 3 to 12 of the fourth row in the default 6 x 13 font.
    const int row = top + 2 + 13 * 3 + 6;
    const int from = left + 2 + 6 * 3 + 1;
    const int to = left + 2 + 6 * 13 + 1;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> ms;
    int missed = 0;
    for (int i = 0; i < selections; ++i) {
        x.move(from, row);
        x.flush();
        QThread::msleep(60);
        x.fake(XCB_BUTTON_PRESS, 1);
        for (int step = 1; step <= 4; ++step) {
            x.flush();
            QThread::msleep(25);
            x.move(from + (to - from) * step / 4, row);
        }
        x.flush();
        QThread::msleep(40);
        x.drain();
        x.fake(XCB_BUTTON_RELEASE, 1);
        x.flush();
        const qint64 released = clock.nsecsElapsed();
        const std::optional<qint64> mapped = x.waitFor(XCB_MAP_NOTIFY, clock, 3000);
        if (!mapped) {
            ++missed;
        } else {
            ms.push_back(double(*mapped - released) / 1e6 - roadBenchDebounceMs);
            // A click on an empty row dismisses the toolbar.
            QThread::msleep(100);
            x.move(left + 300, top + 2 + 13 * 6 + 6);
            x.fake(XCB_BUTTON_PRESS, 1);
            x.fake(XCB_BUTTON_RELEASE, 1);
            x.flush();
            x.waitFor(XCB_UNMAP_NOTIFY, clock, 3000);
        }
        // Past the double-click time, so the next press starts a new gesture.
        QThread::msleep(400);
    }

    ::kill(pid_t(quivyx.processId()), SIGTERM);
    if (!quivyx.waitForFinished(10000)) quivyx.kill();
    xterm.kill();
    xterm.waitForFinished(3000);
    xcb_disconnect(x.c);
    if (ms.empty()) {
        std::fprintf(stderr, "no toolbar appeared in %d selections\n", selections);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("mouse-up to toolbar mapped, less the %.0f ms debounce: median %.1f ms, min %.1f ms, max %.1f ms "
                "(%zu selections, %d without a toolbar)\n",
                roadBenchDebounceMs, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), missed);
    return 0;
}
