// End to end against real programs on the test session's X display: pasteboard, PRIMARY, input
// monitor, key posting and hot keys.
#include "platform/KeyCodes.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/TerminalRecognition.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/SelectionWorker.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/desktop/DesktopTestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xtest.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

using namespace KeyCodes;

namespace {
QGuiApplication& app()
{
    return testApplication<QGuiApplication>("platform_input_x11_test");
}

// Runs a tool to the end while our event loop keeps going (the tool may read from us).
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    waitUntil([&] { return p.state() == QProcess::NotRunning; }, 15);
    return p.readAllStandardOutput();
}

QByteArray xclipOut(const QString& target, const QString& selection = QStringLiteral("clipboard"))
{
    return run("xclip", {"-o", "-selection", selection, "-t", target});
}

// A program that owns CLIPBOARD with one target until someone else takes it. Returns once it
// serves the data: a change count that moved may still be the previous owner's end, which a
// loaded machine reports late.
std::unique_ptr<QProcess> xclipOwner(const QByteArray& data, const QString& target)
{
    auto p = std::make_unique<QProcess>();
    p->start("xclip", {"-quiet", "-i", "-selection", "clipboard", "-t", target});
    p->waitForStarted();
    p->write(data);
    p->closeWriteChannel();
    if (!waitUntil([&] { return xclipOut(target) == data; }, 20))
        ADD_FAILURE() << "xclip did not serve CLIPBOARD within 20 s";
    return p;
}

std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->start(program, args);
    p->waitForStarted();
    return p;
}

void stopProgram(std::unique_ptr<QProcess>& p)
{
    if (!p) return;
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
    }
    p.reset();
}

// Window id of the first window whose name matches, waiting for it.
QString findWindow(const QString& name)
{
    QString id;
    waitUntil(
        [&] {
            id = QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", name}))
                     .split('\n')
                     .value(0)
                     .trimmed();
            return !id.isEmpty();
        },
        15);
    return id;
}

// The client area of a window on the root (xdotool's own report is off under a reparenting WM).
QRect windowGeometry(const QString& id)
{
    xcb_connection_t* c = X11Connection::gui();
    const xcb_window_t w = id.toUInt();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, X11Connection::root(), 0, 0), nullptr);
    QRect r;
    if (g && t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    return r;
}

class X11InputFamilies : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        if (!X11Connection::isQtConnection()) GTEST_SKIP() << "needs the X display";
    }
};
}  // namespace

TEST_F(X11InputFamilies, WritesSeveralTypesThatXclipReadsBack)
{
    X11Pasteboard pb;
    const qint64 before = pb.changeCount();
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary.append(char(i));
    PasteboardItem item;
    item.setString(PasteboardType::string, QStringLiteral("héllo wörld"));
    item.setData(PasteboardType::html, "<b>hello</b>");
    item.setData(PasteboardType::png, binary);
    item.setData("application/x-quivyx-test", "custom");
    item.setData(PasteboardType::concealed, {});
    ASSERT_TRUE(pb.writeItems({item}));
    EXPECT_GT(pb.changeCount(), before);
    EXPECT_TRUE(pb.ownsContent());

    bool read = false;
    pb.whenContentRead(5, [&](bool r) { read = r; });
    const QList<QByteArray> targets = xclipOut("TARGETS").split('\n');
    for (const char* t : {"UTF8_STRING", "text/plain", "STRING", "text/html", "image/png", "application/x-quivyx-test",
                          "x-kde-passwordManagerHint", "TARGETS", "TIMESTAMP"})
        EXPECT_TRUE(targets.contains(t)) << t;
    EXPECT_EQ(xclipOut("UTF8_STRING"), QStringLiteral("héllo wörld").toUtf8());
    EXPECT_EQ(xclipOut("text/html"), QByteArray("<b>hello</b>"));
    EXPECT_EQ(xclipOut("image/png"), binary);
    EXPECT_EQ(xclipOut("application/x-quivyx-test"), QByteArray("custom"));
    EXPECT_EQ(xclipOut("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_TRUE(waitUntil([&] { return read; }, 3));

    // Files: one item per file, offered as a URI list and to file managers.
    ASSERT_TRUE(pb.writeFileURLs({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.png")}));
    EXPECT_EQ(xclipOut("text/uri-list"), QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n"));
    EXPECT_EQ(xclipOut("x-special/gnome-copied-files"), QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.png"));
    EXPECT_EQ(pb.items().size(), 2);
}

TEST_F(X11InputFamilies, SnapshotAndRestoreAnotherOwnersContent)
{
    X11Pasteboard pb;
    // Another process with several types: a second pasteboard on its own connection.
    {
        X11Pasteboard other;
        PasteboardItem item;
        item.setString(PasteboardType::string, "their text");
        item.setData(PasteboardType::html, "<i>their</i>");
        item.setData(PasteboardType::rtf, "{\\rtf1 their}");
        const qint64 start = pb.changeCount();
        ASSERT_TRUE(other.writeItems({item}));
        ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 3));
        EXPECT_FALSE(pb.ownsContent());

        const QList<PasteboardItem> snapshot = pb.items();
        ASSERT_EQ(snapshot.size(), 1);
        EXPECT_EQ(snapshot[0].types, (QStringList{PasteboardType::string, PasteboardType::html, PasteboardType::rtf}));

        const qint64 beforeClear = pb.changeCount();
        EXPECT_GT(pb.clearContents(), beforeClear);
        EXPECT_TRUE(pb.items().isEmpty());
        EXPECT_TRUE(xclipOut("UTF8_STRING").isEmpty());

        const qint64 beforeRestore = pb.changeCount();
        ASSERT_TRUE(pb.writeItems(snapshot));
        EXPECT_GT(pb.changeCount(), beforeRestore);
        EXPECT_EQ(xclipOut("text/html"), QByteArray("<i>their</i>"));
        EXPECT_EQ(xclipOut("text/rtf"), QByteArray("{\\rtf1 their}"));
        EXPECT_EQ(xclipOut("UTF8_STRING"), QByteArray("their text"));
    }

    // A real program as the owner.
    const qint64 start = pb.changeCount();
    auto owner = xclipOwner("<p>from xclip</p>", "text/html");
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
    const auto snapshot = pb.items();
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot[0].dataForType(PasteboardType::html), QByteArray("<p>from xclip</p>"));
    pb.clearContents();
    ASSERT_TRUE(pb.writeItems(snapshot));
    EXPECT_EQ(xclipOut("text/html"), QByteArray("<p>from xclip</p>"));
    stopProgram(owner);
}

TEST_F(X11InputFamilies, LargeContentTravelsIncrementallyBothWays)
{
    X11Pasteboard pb;
    pb.setTimeout(pb.timeout() * testPatience);
    QByteArray big(3 * 1024 * 1024 + 17, 'x');
    for (int i = 0; i < big.size(); i += 4099) big[i] = char('a' + i % 26);

    ASSERT_TRUE(pb.writeItems({PasteboardItem{{PasteboardType::string}, {big}}}));
    EXPECT_EQ(xclipOut("UTF8_STRING"), big);

    const qint64 start = pb.changeCount();
    auto owner = xclipOwner(big, "UTF8_STRING");
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
    EXPECT_EQ(pb.dataForType(PasteboardType::string), big);
    stopProgram(owner);
}

TEST_F(X11InputFamilies, FrozenOwnerCostsOnlyTheTimeout)
{
    X11Pasteboard pb;
    pb.setTimeout(0.5);
    const qint64 start = pb.changeCount();
    auto owner = xclipOwner("frozen", "UTF8_STRING");
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
    ::kill(pid_t(owner->processId()), SIGSTOP);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(pb.items().isEmpty());
    EXPECT_LT(t.elapsed(), 1500);
    bool answered = false;
    pb.readItemsAsync([&](PasteboardRead read) {
        answered = true;
        EXPECT_EQ(read.error, PasteboardReadError::timedOut);
    });
    EXPECT_TRUE(waitUntil([&] { return answered; }, 3));
    ::kill(pid_t(owner->processId()), SIGCONT);
    pb.setTimeout(3);
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("frozen"));
    stopProgram(owner);
}

// The test owner of CLIPBOARD that serves UTF8_STRING incrementally (input/IncrOwner.cpp), and
// what it said so far.
struct IncrOwner {
    explicit IncrOwner(const QStringList& args)
    {
        process.start(qEnvironmentVariable("QUIVYX_INCR_OWNER"), args);
        ready = waitUntil([&] { return said("ready"); }, 10);
    }
    ~IncrOwner()
    {
        process.kill();
        process.waitForFinished(3000);
    }
    QList<QByteArray> lines()
    {
        output += process.readAllStandardOutput();
        return output.split('\n');
    }
    bool said(const QByteArray& line) { return lines().contains(line); }
    // Bytes sent so far (the last "sent N").
    qsizetype bytesSent()
    {
        qsizetype sent = 0;
        for (const QByteArray& line : lines())
            if (line.startsWith("sent ")) sent = line.mid(5).toLongLong();
        return sent;
    }
    QProcess process;
    QByteArray output;
    bool ready = false;
};

TEST_F(X11InputFamilies, IncrementalReadsEndAtTheirByteLimit)
{
    constexpr qsizetype MiB = 1024 * 1024;
    QByteArray text(8 * MiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    struct Case {
        const char* name;
        QStringList ownerArgs;
        qsizetype limit;
        std::optional<PasteboardReadError> error;
    };
    const Case cases[] = {
        {"8 MiB under a 16 MiB limit", {"--size", "8388608"}, 16 * MiB, std::nullopt},
        {"8 MiB announced to a 1 MiB limit", {"--size", "8388608"}, MiB, PasteboardReadError::tooLarge},
        {"8 MiB sent after announcing 1 byte",
         {"--size", "8388608", "--announce", "1"},
         MiB,
         PasteboardReadError::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Pasteboard pb;
        pb.setTimeout(20);
        pb.setMaxReadBytes(c.limit);
        const qint64 start = pb.changeCount();
        IncrOwner owner(c.ownerArgs);
        ASSERT_TRUE(owner.ready);
        ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
        const PasteboardRead read = pb.readItems();
        EXPECT_EQ(read.error, c.error);
        if (!c.error) {
            ASSERT_EQ(read.items.size(), 1);
            EXPECT_TRUE(read.items[0].dataForType(PasteboardType::string) == text);
            continue;
        }
        // We stopped asking for chunks at the limit (an announced size over it: before the first).
        settle(300);
        EXPECT_LE(owner.bytesSent(), c.ownerArgs.contains("--announce") ? c.limit : 0);
    }
}

TEST_F(X11InputFamilies, ATransferThatKeepsComingIsReadHoweverLongItTakes)
{
    // 64 MiB in 64 KiB chunks, 2 ms apart: well over a second in all, under the image limit.
    constexpr qsizetype size = qsizetype(64) * 1024 * 1024;
    X11Pasteboard pb;
    pb.setTimeout(0.5 * testPatience);
    const qint64 start = pb.changeCount();
    IncrOwner owner({"--target", "image/png", "--size", QString::number(size), "--chunk", "65536", "--interval-ms", "2"});
    ASSERT_TRUE(owner.ready);
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
    QElapsedTimer t;
    t.start();
    const PasteboardRead read = pb.readItems();
    EXPECT_GT(t.elapsed(), 2000);
    ASSERT_TRUE(read.ok()) << int(*read.error);
    ASSERT_EQ(read.items.size(), 1);
    const QByteArray png = read.items[0].dataForType(PasteboardType::png).value_or(QByteArray());
    ASSERT_EQ(png.size(), size);
    for (qsizetype i = 0; i < size; i += 1024 * 1024 + 7) ASSERT_EQ(png[i], char('a' + i % 26)) << i;
    EXPECT_EQ(png[size - 1], char('a' + (size - 1) % 26));
}

TEST_F(X11InputFamilies, AStalledTransferEndsItsDeadlineAfterItsLastChunk)
{
    struct Case {
        const char* name;
        QStringList ownerArgs;
        qsizetype limit;
        PasteboardReadError error;
        qint64 minimumMs;  // at least this long: the deadline counts from the last chunk
    };
    const Case cases[] = {
        // Ten chunks 100 ms apart, then nothing: the second's deadline starts after 0.9 s at least.
        {"stalled after ten chunks",
         {"--size", "1000000", "--chunk", "1000", "--interval-ms", "100", "--stall-after", "10000"},
         Pasteboard::defaultMaxReadBytes,
         PasteboardReadError::timedOut,
         1800},
        // Chunks that never end (announced small) stop at the read's byte limit instead.
        {"endless chunks",
         {"--forever", "--announce", "1", "--chunk", "1000", "--interval-ms", "50"},
         10000,
         PasteboardReadError::tooLarge,
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Pasteboard pb;
        pb.setTimeout(1.0);
        pb.setMaxReadBytes(c.limit);
        const qint64 start = pb.changeCount();
        IncrOwner owner(c.ownerArgs);
        ASSERT_TRUE(owner.ready);
        ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
        QElapsedTimer t;
        t.start();
        std::optional<PasteboardRead> read;
        pb.readItemsAsync([&](PasteboardRead r) { read = r; });
        ASSERT_TRUE(waitUntil([&] { return read.has_value(); }, 15));
        EXPECT_EQ(read->error, c.error);
        EXPECT_GE(t.elapsed(), c.minimumMs);
        EXPECT_LT(t.elapsed(), 4000 * testPatience);
        // We took nothing after: at most the chunk under way came.
        const qsizetype sent = owner.bytesSent();
        settle(300);
        EXPECT_LE(owner.bytesSent(), sent + 1000);
    }
}

TEST_F(X11InputFamilies, ATargetPastItsOwnLimitIsLeftOutAndTheReadGoesOn)
{
    constexpr qsizetype textLimit = Pasteboard::maxTextTargetBytes;
    constexpr qsizetype imageLimit = Pasteboard::maxImageTargetBytes;
    struct Case {
        const char* name;
        QString target;
        qsizetype size;
        qsizetype announce;
        bool kept;
    };
    const Case cases[] = {
        {"text at its limit", "UTF8_STRING", textLimit, textLimit, true},
        {"text past its limit", "UTF8_STRING", textLimit + 1, textLimit + 1, false},
        {"text past its limit, announced small", "UTF8_STRING", textLimit + 1, 1, false},
        {"an image at its limit", "image/png", imageLimit, imageLimit, true},
        {"an image past its limit", "image/png", imageLimit + 1, imageLimit + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Pasteboard pb;
        pb.setTimeout(5);
        const qint64 start = pb.changeCount();
        IncrOwner owner({"--target", c.target, "--size", QString::number(c.size), "--announce",
                         QString::number(c.announce), "--chunk", "1048576"});
        ASSERT_TRUE(owner.ready);
        ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
        const PasteboardRead read = pb.readItems();
        ASSERT_TRUE(read.ok()) << int(*read.error);
        if (!c.kept) {
            EXPECT_TRUE(read.items.isEmpty());
            // Never asked for more than the limit (an announced size past it: not even started).
            settle(200);
            EXPECT_LE(owner.bytesSent(), c.announce == c.size ? 0 : c.size - 1 + 1048576);
            continue;
        }
        ASSERT_EQ(read.items.size(), 1);
        const QByteArray data = read.items[0].data.value(0);
        ASSERT_EQ(data.size(), c.size);
        for (qsizetype i = 0; i < c.size; i += 1024 * 1024 + 7) ASSERT_EQ(data[i], char('a' + i % 26)) << i;
    }
}

TEST_F(X11InputFamilies, ReadersOfOneChangeShareOneReadOfTheOwnersData)
{
    X11Pasteboard pb;
    pb.setTimeout(5);
    const qint64 start = pb.changeCount();
    // 1 MiB in 16 chunks 5 ms apart: the second reader comes while the first read is under way.
    IncrOwner owner({"--size", "1048576", "--chunk", "65536", "--interval-ms", "5"});
    ASSERT_TRUE(owner.ready);
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > start; }, 5));
    std::optional<PasteboardRead> first;
    pb.readItemsAsync([&](PasteboardRead r) { first = r; });
    const PasteboardRead second = pb.readItems();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 10));
    std::optional<PasteboardRead> third;
    pb.readItemsAsync([&](PasteboardRead r) { third = r; });
    ASSERT_TRUE(waitUntil([&] { return third.has_value(); }, 10));
    for (const PasteboardRead& read : {*first, second, *third}) {
        ASSERT_EQ(read.items.size(), 1);
        EXPECT_EQ(read.items[0].dataForType(PasteboardType::string).value_or(QByteArray()).size(), 1048576);
    }
    EXPECT_EQ(owner.lines().count("request"), 1);
}

TEST_F(X11InputFamilies, DragSelectInXtermIsMonitoredAndLandsInPrimary)
{
    X11Pasteboard pb;
    X11InputMonitor monitor;
    QList<InputEvent> events;
    ASSERT_NE(monitor.addGlobalMonitor(InputEventMask::leftMouseDown | InputEventMask::leftMouseDragged |
                                           InputEventMask::leftMouseUp,
                                       [&](const InputEvent& e) { events.append(e); }),
              0u);
    EXPECT_EQ(monitor.backend(), QStringLiteral("xrecord"));
    auto xterm = startProgram("xterm", {"-T", "QuivyxXterm", "-geometry", "60x8+200+200", "-e", "sh", "-c",
                                        "echo SELECTME quivyx words; sleep 120"});
    const QString id = findWindow("QuivyxXterm");
    ASSERT_FALSE(id.isEmpty());
    settle(300);
    const QRect g = windowGeometry(id);
    const int y = g.y() + 8;
    const QPoint from(g.x() + 3, y), to(g.x() + 200, y);
    const qint64 primaryBefore = pb.primaryChangeCount();
    run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        run("xdotool", {"mousemove", QString::number(from.x() + (to.x() - from.x()) * step / 4), QString::number(y)});
    run("xdotool", {"mouseup", "1"});

    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty() && events.last().type == InputEventType::leftMouseUp; }, 5));
    const double screenHeight = X11Connection::primaryScreenPixels().height();
    EXPECT_EQ(events.first().type, InputEventType::leftMouseDown);
    EXPECT_EQ(events.first().locationInWindow, QPointF(from.x(), screenHeight - from.y()));
    EXPECT_EQ(events.first().clickCount, 1);
    int drags = 0;
    for (const InputEvent& e : events) drags += e.type == InputEventType::leftMouseDragged;
    EXPECT_GE(drags, 3);
    EXPECT_EQ(events.last().locationInWindow, QPointF(to.x(), screenHeight - to.y()));

    ASSERT_TRUE(waitUntil([&] { return pb.primaryChangeCount() > primaryBefore; }, 3));
    const auto primary = pb.primarySelection();
    ASSERT_TRUE(primary.has_value());
    EXPECT_TRUE(primary->text.startsWith(QStringLiteral("SELECTME quivyx"))) << primary->text.toStdString();
    EXPECT_NE(primary->timestamp, 0u);
    EXPECT_EQ(pb.primaryTimestamp(), primary->timestamp);
    // The selection was taken at or after the press: a new one.
    EXPECT_NE(events.first().serverTime, 0u);
    EXPECT_GE(primary->timestamp, events.first().serverTime);

    // A double click on the same place counts two.
    events.clear();
    run("xdotool", {"mousemove", QString::number(from.x() + 10), QString::number(y), "click", "--repeat", "2",
                    "--delay", "50", "1"});
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 4; }, 5));
    EXPECT_EQ(events[2].type, InputEventType::leftMouseDown);
    EXPECT_EQ(events[2].clickCount, 2);
    EXPECT_EQ(events[3].clickCount, 2);

    // Never a Ctrl chord into a terminal: refused, and the program still runs.
    X11KeyPoster poster;
    run("xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(waitUntil([&] { return poster.isFocusedWindowTerminal(); }, 5));
    EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::refusedTerminal);
    EXPECT_EQ(poster.postKeyStroke(kC, commandFlag), PostResult::refusedTerminal);
    EXPECT_EQ(poster.postKeyEvents({{kCommand, true, commandFlag, 0},
                                    {kC, true, commandFlag, 0},
                                    {kC, false, commandFlag, 0},
                                    {kCommand, false, 0, 0}}),
              PostResult::refusedTerminal);
    settle(300);
    EXPECT_EQ(xterm->state(), QProcess::Running);
    stopProgram(xterm);
}

TEST_F(X11InputFamilies, PostedCopyReachesAGtkEditorAndTheMonitorSeesOnlyTheChordKey)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("text.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("copied by a posted chord");
    }
    X11Pasteboard pb;
    X11InputMonitor monitor;
    X11KeyPoster poster;
    poster.setInputMonitor(&monitor);
    QList<InputEvent> keys;
    monitor.addGlobalMonitor(InputEventMask::keyDown | InputEventMask::keyUp | InputEventMask::flagsChanged,
                             [&](const InputEvent& e) { keys.append(e); });
    auto editor = startProgram("zenity", {"--text-info", "--editable", "--title=QuivyxEditor", "--filename=" + file});
    const QString id = findWindow("QuivyxEditor");
    ASSERT_FALSE(id.isEmpty());
    run("xdotool", {"windowactivate", "--sync", id});
    settle(500);
    EXPECT_FALSE(poster.isFocusedWindowTerminal());

    const qint64 before = pb.changeCount();
    EXPECT_EQ(poster.postSystemChord(SystemChord::selectAll), PostResult::posted);
    settle(100);
    EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::posted);
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > before; }, 5));
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("copied by a posted chord"));

    // Our chords: key A then C with Command, tagged; the Ctrl presses around them never show.
    ASSERT_TRUE(waitUntil([&] { return keys.size() >= 4; }, 3));
    QList<quint16> downs;
    for (const InputEvent& e : keys) {
        EXPECT_NE(e.type, InputEventType::flagsChanged) << "hidden modifier event reported, key " << e.keyCode;
        EXPECT_TRUE(e.isPostedByUs);
        if (e.type == InputEventType::keyDown) {
            downs.append(e.keyCode);
            EXPECT_EQ(e.modifierFlags & modifierMask, commandFlag);
        }
    }
    EXPECT_EQ(downs, (QList<quint16>{kA, kC}));

    // A stroke by position with its flags: Command-V arrives as key 9 with Command.
    keys.clear();
    EXPECT_EQ(poster.postKeyStroke(kV, commandFlag), PostResult::posted);
    ASSERT_TRUE(waitUntil([&] { return keys.size() >= 2; }, 3));
    EXPECT_EQ(keys[0].type, InputEventType::keyDown);
    EXPECT_EQ(keys[0].keyCode, kV);
    EXPECT_EQ(keys[0].modifierFlags & modifierMask, commandFlag);

    // A user's key is not ours.
    keys.clear();
    run("xdotool", {"key", "shift+b"});
    ASSERT_TRUE(waitUntil([&] { return keys.size() >= 4; }, 3));
    EXPECT_EQ(keys[0].type, InputEventType::flagsChanged);
    EXPECT_EQ(keys[0].keyCode, kShift);
    EXPECT_EQ(keys[0].modifierFlags, shiftFlag);
    EXPECT_FALSE(keys[0].isPostedByUs);
    EXPECT_EQ(keys[1].keyCode, 11);  // B
    EXPECT_EQ(keys[1].modifierFlags, shiftFlag);
    // xdotool lets Shift go before B.
    EXPECT_EQ(keys[2].type, InputEventType::flagsChanged);
    EXPECT_EQ(keys[2].modifierFlags, 0u);
    EXPECT_EQ(keys[3].type, InputEventType::keyUp);

    // Paste: our content stays on offer until the editor has read it, and only then is the
    // previous content put back.
    const auto previous = pb.items();
    ASSERT_TRUE(pb.writeItems({PasteboardItem{{PasteboardType::string}, {"pasted by us"}}}));
    bool read = false, answered = false;
    pb.whenContentRead(3, [&](bool r) {
        read = r;
        answered = true;
    });
    // Another program (a clipboard manager) reading our content is not the paste.
    EXPECT_EQ(xclipOut("UTF8_STRING"), QByteArray("pasted by us"));
    settle(100);
    EXPECT_FALSE(answered);
    EXPECT_EQ(poster.postSystemChord(SystemChord::selectAll), PostResult::posted);
    EXPECT_EQ(poster.postSystemChord(SystemChord::paste), PostResult::posted);
    ASSERT_TRUE(waitUntil([&] { return answered; }, 5));
    EXPECT_TRUE(read);
    ASSERT_TRUE(pb.writeItems(previous));
    // What the editor now holds, copied back out.
    const qint64 beforeCopy = pb.changeCount();
    settle(200);
    poster.postSystemChord(SystemChord::selectAll);
    poster.postSystemChord(SystemChord::copy);
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > beforeCopy && !pb.ownsContent(); }, 5));
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("pasted by us"));
    stopProgram(editor);
}

// A shell in xterm that notes every SIGINT it gets in `mark` and keeps running.
std::unique_ptr<QProcess> startShellInXterm(const QStringList& xtermArgs, const QString& title, const QString& mark)
{
    return startProgram("xterm",
                        xtermArgs + QStringList{"-T", title, "-geometry", "60x8+300+300", "-e", "sh", "-c",
                                                "trap 'echo INT >> \"$0\"' INT; while :; do sleep 0.1; done", mark});
}

TEST_F(X11InputFamilies, ATerminalByAnotherNameGetsNoCtrlChordAndItsShellNoInterrupt)
{
    QTemporaryDir dir;
    const QString mark = dir.filePath("sigint");
    AtspiAccessibility accessibility;
    X11KeyPoster poster;
    poster.setAccessibility(&accessibility);
    // A name the list does not know: only what the window is tells it apart.
    auto xterm = startShellInXterm({"-name", "quivyxshell", "-class", "QuivyxShell"}, "QuivyxRenamedTerm", mark);
    const QString id = findWindow("QuivyxRenamedTerm");
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(X11Connection::wmClass(X11Connection::gui(), id.toUInt()),
              (std::pair<QString, QString>{"quivyxshell", "QuivyxShell"}));
    ASSERT_FALSE(X11KeyPoster::isTerminalClass("quivyxshell", "QuivyxShell"));
    run("xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(waitUntil([&] { return X11Connection::focusedClientWindow(X11Connection::gui()) == id.toUInt(); }, 5));

    EXPECT_EQ(poster.focusedWindowKind(), FocusedWindowKind::terminal);
    EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::refusedTerminal);
    EXPECT_EQ(poster.postKeyStroke(kC, commandFlag), PostResult::refusedTerminal);
    settle(500);
    EXPECT_FALSE(QFile::exists(mark)) << "the shell got SIGINT";
    EXPECT_EQ(xterm->state(), QProcess::Running);
    // The same chord typed by the user does interrupt: the mark shows a SIGINT when one comes.
    run("xdotool", {"key", "ctrl+c"});
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(mark); }, 5));
    stopProgram(xterm);
}

TEST_F(X11InputFamilies, NoCtrlChordWhenTheFocusCannotBeIdentified)
{
    QTemporaryDir dir;
    const QString mark = dir.filePath("sigint");
    X11KeyPoster poster;
    xcb_connection_t* c = X11Connection::gui();
    // A terminal under the pointer by another name: with PointerRoot focus its keys would go there.
    auto xterm = startShellInXterm({"-name", "quivyxpointed", "-class", "QuivyxPointed"}, "QuivyxPointedTerm", mark);
    const QString id = findWindow("QuivyxPointedTerm");
    ASSERT_FALSE(id.isEmpty());
    settle(300);
    const QRect g = windowGeometry(id);
    run("xdotool", {"mousemove", QString::number(g.center().x()), QString::number(g.center().y())});
    // A window of ours that no window manager manages.
    QWindow unmanaged;
    unmanaged.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    unmanaged.setGeometry(50, 50, 100, 60);
    unmanaged.show();
    ASSERT_TRUE(waitUntil([&] { return unmanaged.isExposed(); }, 5));

    const struct {
        const char* name;
        xcb_window_t focus;
    } cases[] = {
        {"PointerRoot", XCB_INPUT_FOCUS_POINTER_ROOT},
        {"the root window", X11Connection::root()},
        {"an unmanaged window", xcb_window_t(unmanaged.winId())},
    };
    for (const auto& k : cases) {
        {
            // The window manager later moves focus lost to nowhere back to the terminal under the
            // pointer: the grab keeps it still while we look. Both calls speak only over this
            // connection; posting (below) also uses another one, so it runs after the grab.
            xcb_grab_server(c);
            const auto ungrab = qScopeGuard([c] {
                xcb_ungrab_server(c);
                xcb_flush(c);
            });
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, k.focus, XCB_CURRENT_TIME);
            xcb_get_input_focus_reply_t* now = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
            ASSERT_TRUE(now);
            const xcb_window_t focused = now->focus;
            free(now);
            ASSERT_EQ(focused, k.focus) << k.name;
            EXPECT_EQ(poster.focusedWindowKind(), FocusedWindowKind::unknown) << k.name;
            EXPECT_TRUE(poster.isFocusedWindowTerminal()) << k.name;
        }
        // Whether focus is still there or back on the terminal, no Ctrl chord may go out.
        EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::refusedTerminal) << k.name;
        EXPECT_EQ(poster.postKeyStroke(kC, commandFlag), PostResult::refusedTerminal) << k.name;
    }
    settle(500);
    EXPECT_FALSE(QFile::exists(mark)) << "the shell got SIGINT";
    stopProgram(xterm);
}

TEST_F(X11InputFamilies, AGtkEditorWhoseProcessHoldsAPtyGetsCtrlChordsWhileItsTextHasFocus)
{
    const QString program = qEnvironmentVariable("QUIVYX_SOURCE_DIR") + "/tests/platform/input/gtk_pty_editor.py";
    X11Pasteboard pb;
    AtspiAccessibility accessibility;
    X11KeyPoster poster;
    poster.setAccessibility(&accessibility);
    const struct {
        const char* name;
        QStringList flags;
        bool pty;
        TerminalRecognition::Role focusedRole;
        FocusedWindowKind expected;
    } cases[] = {
        {"editor text beside a terminal panel",
         {},
         true,
         TerminalRecognition::Role::text,
         FocusedWindowKind::notTerminal},
        {"the terminal panel",
         {"--focus-panel"},
         true,
         TerminalRecognition::Role::terminal,
         FocusedWindowKind::terminal},
        {"a terminal by its role alone",
         {"--no-pty", "--focus-panel"},
         false,
         TerminalRecognition::Role::terminal,
         FocusedWindowKind::terminal},
    };
    int n = 0;
    for (const auto& k : cases) {
        const QString title = QStringLiteral("QuivyxPtyEditor%1").arg(++n);
        const QString text = QStringLiteral("editor text %1").arg(n);
        // The system's Python: its GObject bindings come with the distribution.
        auto editor = startProgram("/usr/bin/python3", QStringList{program, title, text} + k.flags);
        const QString id = findWindow(title);
        ASSERT_FALSE(id.isEmpty()) << k.name << editor->readAllStandardError().constData();
        run("xdotool", {"windowactivate", "--sync", id});
        const qint32 pid = qint32(editor->processId());
        ASSERT_EQ(TerminalRecognition::holdsPtyMaster(pid), std::optional<bool>(k.pty)) << k.name;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto role = accessibility.focusedRole(pid, 2.0);
                return role && TerminalRecognition::roleKind(*role) == k.focusedRole;
            },
            15))
            << k.name << ": the focused object never had the role";

        EXPECT_EQ(poster.focusedWindowKind(), k.expected) << k.name;
        if (k.expected == FocusedWindowKind::notTerminal) {
            const qint64 before = pb.changeCount();
            EXPECT_EQ(poster.postSystemChord(SystemChord::selectAll), PostResult::posted) << k.name;
            settle(100);
            EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::posted) << k.name;
            ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > before && !pb.ownsContent(); }, 5)) << k.name;
            EXPECT_EQ(pb.stringForType(PasteboardType::string), text) << k.name;
        } else {
            EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::refusedTerminal) << k.name;
        }
        stopProgram(editor);
    }
}

TEST_F(X11InputFamilies, HotKeyFiresAlsoWithNumLockAndConflictsAreSynchronous)
{
    X11HotKeyCenter hotKeys;
    int first = 0, second = 0;
    quint32 pressTime = 0;
    const auto a = hotKeys.registerHotKey(40, commandFlag | shiftFlag, [&](quint32 time) {  // Ctrl+Shift+K
        ++first;
        pressTime = time;
    });
    const auto b = hotKeys.registerHotKey(40, commandFlag | shiftFlag, [&](quint32) { ++second; });
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    ASSERT_TRUE(b.ok());
    run("xdotool", {"key", "ctrl+shift+k"});
    ASSERT_TRUE(waitUntil([&] { return first == 1 && second == 1; }, 3));
    // The press's server time comes with the call, for bringing a window forward.
    EXPECT_NE(pressTime, 0u);

    run("xdotool", {"key", "Num_Lock"});
    run("xdotool", {"key", "ctrl+shift+k"});
    EXPECT_TRUE(waitUntil([&] { return first == 2; }, 3));
    run("xdotool", {"key", "Num_Lock"});

    hotKeys.unregisterHotKey(a.id);
    run("xdotool", {"key", "ctrl+shift+k"});
    ASSERT_TRUE(waitUntil([&] { return second == 3; }, 3));
    EXPECT_EQ(first, 2);

    // Another client holds Ctrl+Alt+J: refused at once.
    xcb_connection_t* other = X11Connection::open();
    ASSERT_NE(other, nullptr);
    const xcb_window_t root = X11Connection::screen(other)->root;
    const quint8 j = 44;
    const quint16 altMask = 0x08;
    for (quint16 locks : {0, 0x02, 0x10, 0x12})
        xcb_grab_key(other, 1, root, 0x04 | altMask | locks, j, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    const auto conflict = hotKeys.registerHotKey(38, commandFlag | optionFlag, [](quint32) {});
    EXPECT_FALSE(conflict.ok());
    EXPECT_FALSE(conflict.error.isEmpty());
    xcb_disconnect(other);
    // Once the server has let the other client go, the key is free.
    EXPECT_TRUE(
        waitUntil([&] { return hotKeys.registerHotKey(38, commandFlag | optionFlag, [](quint32) {}).ok(); }, 3));
}

TEST_F(X11InputFamilies, AHotKeyPressIsTheUsersLatestInputForTheWindowItBringsForward)
{
    // A window a handler activates asks the window manager with the input monitor's latest user
    // time: the press is that time already in the handler, also with no global monitor running.
    X11InputMonitor monitor;
    X11HotKeyCenter hotKeys;
    hotKeys.setInputMonitor(&monitor);
    quint32 pressTime = 0, latestInHandler = 0;
    const auto a = hotKeys.registerHotKey(40, commandFlag | shiftFlag, [&](quint32 time) {  // Ctrl+Shift+K
        pressTime = time;
        latestInHandler = monitor.lastUserEventServerTime();
    });
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    run("xdotool", {"key", "ctrl+shift+k"});
    ASSERT_TRUE(waitUntil([&] { return pressTime != 0; }, 3));
    EXPECT_EQ(latestInHandler, pressTime);
    // An older time never replaces a newer one.
    monitor.noteUserEventServerTime(pressTime - 1000);
    EXPECT_EQ(monitor.lastUserEventServerTime(), pressTime);
}

TEST_F(X11InputFamilies, AHotKeyHandlerUnregisteredByAnEarlierOneOfTheSamePressIsNotCalled)
{
    X11HotKeyCenter hotKeys;
    int first = 0, second = 0;
    HotKeyCenter::Id secondId = 0;
    const auto a = hotKeys.registerHotKey(40, commandFlag | shiftFlag, [&](quint32) {  // Ctrl+Shift+K
        ++first;
        hotKeys.unregisterHotKey(secondId);
    });
    const auto b = hotKeys.registerHotKey(40, commandFlag | shiftFlag, [&](quint32) { ++second; });
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    secondId = b.id;
    run("xdotool", {"key", "ctrl+shift+k"});
    ASSERT_TRUE(waitUntil([&] { return first == 1; }, 3));
    settle(200);
    EXPECT_EQ(second, 0);
}

TEST_F(X11InputFamilies, PrimaryOfAnotherProgramWithItsTimestamp)
{
    X11Pasteboard pb;
    const qint64 before = pb.primaryChangeCount();
    QProcess owner;
    owner.start("xclip", {"-quiet", "-i", "-selection", "primary"});
    owner.waitForStarted();
    owner.write("selected elsewhere");
    owner.closeWriteChannel();
    // The count may first move for the previous owner's end: wait for xclip's text itself.
    std::optional<SelectionText> text;
    ASSERT_TRUE(waitUntil(
        [&] {
            text = pb.primarySelection();
            return pb.primaryChangeCount() > before && text && text->text == QStringLiteral("selected elsewhere");
        },
        20));
    EXPECT_NE(text->timestamp, 0u);
    const qint64 owned = pb.primaryChangeCount();
    std::optional<SelectionText> async;
    pb.readPrimarySelectionAsync([&](std::optional<SelectionText> t) { async = t; });
    ASSERT_TRUE(waitUntil([&] { return async.has_value(); }, 3));
    EXPECT_EQ(async->text, QStringLiteral("selected elsewhere"));
    owner.kill();
    owner.waitForFinished();
    // Its owner gone: no selected text.
    ASSERT_TRUE(waitUntil([&] { return pb.primaryChangeCount() > owned; }, 10));
    EXPECT_FALSE(pb.primarySelection().has_value());
}

TEST_F(X11InputFamilies, APasteboardGoesSafelyWhileOwnersChangeAndAReadIsPending)
{
    // Another client takes CLIPBOARD and PRIMARY over and over: each pasteboard's thread is busy
    // reporting owner changes while the pasteboard is torn down.
    {
        SelectionWorker other;
        std::atomic<bool> stop{false};
        std::thread churn([&] {
            for (int i = 0; !stop; ++i) {
                PasteboardItem item;
                item.setString(PasteboardType::string, QString::number(i));
                other.own(SelectionWorker::Selection::clipboard, PasteboardTypes::offerForItems({item}), true);
                other.own(SelectionWorker::Selection::primary, PasteboardTypes::offerForItems({item}), true);
            }
        });
        QElapsedTimer t;
        t.start();
        for (int i = 0; t.elapsed() < 1500; ++i) {
            X11Pasteboard pb;
            QThread::usleep(i % 300);
        }
        stop = true;
        churn.join();
    }

    // A read of a frozen owner still pending when its pasteboard goes: nothing is answered later.
    QProcess owner;
    owner.start("xclip", {"-quiet", "-i", "-selection", "primary"});
    owner.waitForStarted();
    owner.write("frozen");
    owner.closeWriteChannel();
    {
        X11Pasteboard pb;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto text = pb.primarySelection();
                return text && text->text == QStringLiteral("frozen");
            },
            5));
        ::kill(pid_t(owner.processId()), SIGSTOP);
        pb.setTimeout(0.3);
        bool answered = false;
        pb.readPrimarySelectionAsync([&](std::optional<SelectionText>) { answered = true; });
        settle(50);
        EXPECT_FALSE(answered);
    }
    settle(600);
    ::kill(pid_t(owner.processId()), SIGCONT);
    owner.kill();
    owner.waitForFinished();
}

// Nobody owns CLIPBOARD once its owner has gone: that reads as an empty pasteboard, not as a
// failed read (a snapshot of it is one of nothing), within the timeout the call gives.
TEST_F(X11InputFamilies, ClipboardWithoutOwnerReadsAsEmpty)
{
    X11Pasteboard pb;
    const qint64 before = pb.changeCount();
    auto owner = xclipOwner("gone soon", "UTF8_STRING");
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > before; }, 5));
    const qint64 owned = pb.changeCount();
    stopProgram(owner);
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > owned; }, 5));
    const PasteboardRead read = pb.readItemsWithin(0.2);
    EXPECT_TRUE(read.ok());
    EXPECT_TRUE(read.items.isEmpty());
}

TEST_F(X11InputFamilies, TerminalClipboardIsReadWithoutMetaTargets)
{
    X11Pasteboard pb;
    auto xterm = startProgram("xterm", {"-T", "QuivyxClipTerm", "-geometry", "60x8+300+300", "-xrm",
                                        "XTerm*selectToClipboard: true", "-e", "sh", "-c", "echo clipword; sleep 120"});
    const QString id = findWindow("QuivyxClipTerm");
    ASSERT_FALSE(id.isEmpty());
    settle(300);
    const QRect g = windowGeometry(id);
    const qint64 before = pb.changeCount();
    run("xdotool", {"mousemove", QString::number(g.x() + 10), QString::number(g.y() + 8), "click", "--repeat", "2",
                    "--delay", "50", "1"});
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > before; }, 5));
    const QStringList offered = pb.offeredTargets();
    EXPECT_TRUE(offered.contains("UTF8_STRING"));
    EXPECT_GT(offered.size(), 1);
    const auto items = pb.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].types, QStringList{PasteboardType::string});
    EXPECT_EQ(items[0].stringForType(PasteboardType::string), QStringLiteral("clipword"));
    stopProgram(xterm);
}

TEST_F(X11InputFamilies, InputAimedAtOurOwnWindowsIsNotReported)
{
    X11InputMonitor monitor;
    QList<InputEvent> events;
    monitor.addGlobalMonitor(InputEventMask::leftMouseDown | InputEventMask::leftMouseUp,
                             [&](const InputEvent& e) { events.append(e); });
    QWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setGeometry(600, 600, 200, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }, 5));
    settle(200);
    run("xdotool", {"mousemove", "700", "650", "click", "1"});
    settle(300);
    EXPECT_TRUE(events.isEmpty());
    run("xdotool", {"mousemove", "100", "900", "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }, 5));
    const double h = X11Connection::primaryScreenPixels().height();
    EXPECT_EQ(events[0].locationInWindow, QPointF(100, h - 900));
}

TEST_F(X11InputFamilies, XInput2FallbackReportsPressesAndKeys)
{
    qputenv("QUIVYX_INPUT_BACKEND", "xinput2");
    X11InputMonitor monitor;
    QList<InputEvent> events;
    monitor.addGlobalMonitor(InputEventMask::leftMouseDown | InputEventMask::leftMouseUp | InputEventMask::keyDown |
                                 InputEventMask::flagsChanged,
                             [&](const InputEvent& e) { events.append(e); });
    qunsetenv("QUIVYX_INPUT_BACKEND");
    ASSERT_EQ(monitor.backend(), QStringLiteral("xinput2"));
    settle(100);
    run("xdotool", {"mousemove", "150", "850", "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }, 5));
    EXPECT_EQ(events[0].type, InputEventType::leftMouseDown);
    EXPECT_EQ(events[1].type, InputEventType::leftMouseUp);
    events.clear();
    run("xdotool", {"key", "ctrl+x"});
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }, 5));
    EXPECT_EQ(events[0].type, InputEventType::flagsChanged);
    EXPECT_EQ(events[0].keyCode, kCommand);
    EXPECT_EQ(events[1].type, InputEventType::keyDown);
    EXPECT_EQ(events[1].keyCode, kX);
    EXPECT_EQ(events[1].modifierFlags & modifierMask, commandFlag);
}

TEST_F(X11InputFamilies, HeldKeysRepeatOnceAndHeldModifiersAreReleasedBeforePosting)
{
    X11InputMonitor monitor;
    X11KeyPoster poster;
    poster.setInputMonitor(&monitor);
    QList<InputEvent> events;
    monitor.addGlobalMonitor(InputEventMask::keyDown | InputEventMask::flagsChanged,
                             [&](const InputEvent& e) { events.append(e); });
    // A key held past the repeat delay: one press, then repeats marked as such.
    run("xdotool", {"keydown", "b", "sleep", "0.9", "keyup", "b"});
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 3));
    settle(200);
    int presses = 0, repeats = 0;
    for (const InputEvent& e : events) {
        if (e.type != InputEventType::keyDown) continue;
        (e.isARepeat ? repeats : presses)++;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_GT(repeats, 0);

    // The user holds Alt (and Ctrl) while we post: they are released first, and our monitors see
    // neither those releases nor the Ctrl around our chord.
    run("xdotool", {"keydown", "alt", "keydown", "ctrl"});
    ASSERT_TRUE(waitUntil([&] { return monitor.keysDown({kOption, kCommand}).size() == 2; }, 3));
    EXPECT_TRUE(monitor.isKeyDown(kOption));
    EXPECT_EQ(monitor.currentModifierFlags() & modifierMask, commandFlag | optionFlag);
    settle(100);
    events.clear();
    EXPECT_EQ(poster.postKeyStroke(kDelete, 0), PostResult::posted);
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 3));
    settle(200);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, InputEventType::keyDown);
    EXPECT_EQ(events[0].keyCode, kDelete);
    EXPECT_EQ(events[0].modifierFlags & modifierMask, 0u);
    EXPECT_TRUE(events[0].isPostedByUs);
    EXPECT_FALSE(monitor.isKeyDown(kOption));
    EXPECT_EQ(monitor.keysDown({kOption, kCommand, kShift}), QList<quint16>{});
}

TEST_F(X11InputFamilies, DragPasteboardReadsTheXdndSelection)
{
    X11Pasteboard pb;
    Pasteboard* drag = pb.dragPasteboard();
    ASSERT_NE(drag, nullptr);
    const qint64 before = drag->changeCount();
    // A drag source elsewhere: another connection owns XdndSelection with a file list.
    SelectionWorker source;
    PasteboardItem a, b;
    a.setString(PasteboardType::fileURL, "file:///tmp/one.txt");
    b.setString(PasteboardType::fileURL, "file:///tmp/two.txt");
    ASSERT_TRUE(source.own(SelectionWorker::Selection::drag, PasteboardTypes::offerForItems({a, b}), true));
    ASSERT_TRUE(waitUntil([&] { return drag->changeCount() > before; }, 3));
    const auto items = drag->items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].stringForType(PasteboardType::fileURL), QStringLiteral("file:///tmp/two.txt"));
    EXPECT_FALSE(drag->writeItems({a}));
}

TEST_F(X11InputFamilies, OurOwnQtWidgetsContentIsReadWithoutARoundTrip)
{
    X11Pasteboard pb;
    const qint64 before = pb.changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("from a Qt widget of ours"));
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > before; }, 3));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("from a Qt widget of ours"));
    EXPECT_LT(t.elapsed(), 500);
    QGuiApplication::clipboard()->setText(QStringLiteral("selected in ours"), QClipboard::Selection);
    ASSERT_TRUE(waitUntil(
        [&] { return pb.primarySelection().has_value() && pb.primarySelection()->text == "selected in ours"; }, 3));
}

TEST_F(X11InputFamilies, SystemChordsGoByKeysymOnDvorakAndReportTheCommandKey)
{
    X11InputMonitor monitor;
    X11KeyPoster poster;
    poster.setInputMonitor(&monitor);
    // Chords go only into a window that can be identified (and input into ours is not reported).
    auto target = startProgram("zenity", {"--text-info", "--title=QuivyxDvorakTarget"});
    const QString id = findWindow("QuivyxDvorakTarget");
    ASSERT_FALSE(id.isEmpty());
    run("xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(waitUntil([&] { return poster.focusedWindowKind() == FocusedWindowKind::notTerminal; }, 5));
    QList<InputEvent> downs;
    monitor.addGlobalMonitor(InputEventMask::keyDown, [&](const InputEvent& e) { downs.append(e); });
    run("setxkbmap", {"-layout", "us", "-variant", "dvorak"});
    // Back to US whatever happens below: later tests type by the US layout.
    struct Restore {
        ~Restore() { run("setxkbmap", {"-layout", "us"}); }
    } restore;
    settle(200);
    // On Dvorak the "c" keysym sits where QWERTY has "i" (AD08, key code 34).
    const auto key = X11Keyboard::keycodeForKeysym(0x63);  // XK_c
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(X11Keyboard::macKeyCodeForXKeycode(key->keycode), quint16(34));
    EXPECT_EQ(poster.postSystemChord(SystemChord::copy), PostResult::posted);
    ASSERT_TRUE(waitUntil([&] { return !downs.isEmpty(); }, 3));
    // Reported as the command it stands for, so the injected-key ledger matches it.
    EXPECT_EQ(downs[0].keyCode, kC);
    EXPECT_EQ(downs[0].modifierFlags & modifierMask, commandFlag);
    EXPECT_TRUE(downs[0].isPostedByUs);
    run("setxkbmap", {"-layout", "us"});
    settle(200);
    EXPECT_EQ(X11Keyboard::macKeyCodeForXKeycode(X11Keyboard::keycodeForKeysym(0x63)->keycode), kC);
    stopProgram(target);
}

TEST_F(X11InputFamilies, ChordPostedFromAHotKeyHandlerReachesTheEditorNotUs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("hotkey.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("copied while the hot key is held");
    }
    X11Pasteboard pb;
    X11InputMonitor monitor;
    X11KeyPoster poster;
    poster.setInputMonitor(&monitor);
    X11HotKeyCenter hotKeys;
    auto editor =
        startProgram("zenity", {"--text-info", "--editable", "--title=QuivyxHotKeyEditor", "--filename=" + file});
    const QString id = findWindow("QuivyxHotKeyEditor");
    ASSERT_FALSE(id.isEmpty());
    run("xdotool", {"windowactivate", "--sync", id});
    settle(500);
    bool fired = false;
    const auto reg = hotKeys.registerHotKey(40, commandFlag | shiftFlag, [&](quint32) {
        fired = true;
        poster.postSystemChord(SystemChord::selectAll);
        poster.postSystemChord(SystemChord::copy);
    });
    ASSERT_TRUE(reg.ok());
    const qint64 before = pb.changeCount();
    // The hot key stays down while its handler posts: our grab holds the keyboard then.
    QProcess holder;
    holder.start("xdotool", {"keydown", "ctrl+shift+k", "sleep", "1.5", "keyup", "ctrl+shift+k"});
    ASSERT_TRUE(waitUntil([&] { return fired; }, 5));
    ASSERT_TRUE(waitUntil([&] { return pb.changeCount() > before && !pb.ownsContent(); }, 5));
    EXPECT_EQ(pb.stringForType(PasteboardType::string), QStringLiteral("copied while the hot key is held"));
    waitUntil([&] { return holder.state() == QProcess::NotRunning; }, 5);
    stopProgram(editor);
}

TEST_F(X11InputFamilies, AClickNoClientListensToIsReportedWithoutOtherTraffic)
{
    X11InputMonitor monitor;
    QList<InputEvent> events;
    monitor.addGlobalMonitor(InputEventMask::leftMouseDown | InputEventMask::leftMouseUp,
                             [&](const InputEvent& e) { events.append(e); });
    ASSERT_EQ(monitor.backend(), QStringLiteral("xrecord"));
    // A window of another connection that takes no input and lets none through to the root: the
    // server writes nothing to any client for a click on it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto closeConnection = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t deaf = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                      XCB_EVENT_MASK_BUTTON_MOTION};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, deaf, screen->root, 500, 500, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_DONT_PROPAGATE, values);
    xcb_map_window(c, deaf);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, 650, 600, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    settle(300);
    events.clear();
    // Posted without waiting for any answer, and nothing of ours talks to the server meanwhile.
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    QDeadlineTimer deadline(3000);
    while (events.size() < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].type, InputEventType::leftMouseDown);
    EXPECT_EQ(events[1].type, InputEventType::leftMouseUp);
    const double h = X11Connection::primaryScreenPixels().height();
    EXPECT_EQ(events[1].locationInWindow, QPointF(650, h - 600));
}
