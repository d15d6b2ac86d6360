// End to end on the Xvfb desktop with openbox: the bubble takes the keyboard when shown, Escape
// typed by xdotool leaves poster mode, and a click on the desktop closes an unpinned bubble and
// leaves a pinned one open.
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11Platform.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
void xdotoolProcessingEvents(const QStringList& args)
{
    runToolProcessingEvents(QStringLiteral("xdotool"), args);
}

class BubbleX11Test : public ::testing::Test {
protected:
    BubbleX11Test() { platform.install(); }

    AIResponseBubbleController& show(const QVariantMap& options)
    {
        auto config = AIResponseBubbleConfiguration::fromOptions(options, QStringLiteral("Rewrite"), false);
        bubble = std::make_unique<AIResponseBubbleController>(config, QPointF(200, 300));
        bubble->onEvent = [this](const QVariantMap& e) { events << e.value(QStringLiteral("type")).toString(); };
        bubble->onDidClose = [this] { ++closed; };
        bubble->showBubble();
        return *bubble;
    }
    // A click on the bare desktop, far from the bubble (a new place each time: xdotool's --sync
    // waits for the pointer to move).
    void clickDesktop()
    {
        clicks += 10;
        xdotoolProcessingEvents({"mousemove", "--sync", QString::number(760 + clicks), "560", "click", "1"});
    }
    int clicks = 0;

    X11Platform platform;
    std::unique_ptr<AIResponseBubbleController> bubble;
    QStringList events;
    int closed = 0;
};
}  // namespace

TEST_F(BubbleX11Test, ShownBubbleTakesTheKeyboardAndEscapeLeavesPosterMode)
{
    auto& b = show({{"state", "ready"}, {"text", "An answer"}, {"posterMode", true}, {"pinned", true}});
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == b.window(); }))
        << "the bubble did not become the active window";
    ASSERT_TRUE(b.configuration.posterMode);
    xdotoolProcessingEvents({"key", "--clearmodifiers", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return !b.configuration.posterMode; }));
    EXPECT_TRUE(b.window()->isVisible());
    EXPECT_EQ(closed, 0);
}

TEST_F(BubbleX11Test, BubbleShownWhileTheUserTypesInAnotherWindowComesForward)
{
    // The input monitor runs all the time in the app; here one monitor keeps it recording.
    const InputMonitor::Token token =
        platform.inputMonitor().addGlobalMonitor(InputEventMask::keyDown, [](const InputEvent&) {});
    ASSERT_TRUE(waitUntil([&] { return !platform.inputMonitor().backend().isEmpty(); }));
    QTemporaryDir dir;
    const QString typed = dir.filePath("typed.txt");
    QProcess xterm;
    xterm.start("xterm",
                {"-T", "QuivyxBubbleTerm", "-geometry", "60x12+700+150", "-e", "sh", "-c", "cat > '" + typed + "'"});
    ASSERT_TRUE(xterm.waitForStarted(5000));
    QString termId;
    ASSERT_TRUE(waitUntil(
        [&] {
            termId = runTool("xdotool", {"search", "--name", "QuivyxBubbleTerm"}).trimmed().section('\n', 0, 0);
            return !termId.isEmpty();
        },
        20));
    runTool("xdotool", {"windowactivate", "--sync", termId});
    xdotoolProcessingEvents({"type", "--window", termId, "abc"});
    ASSERT_TRUE(waitUntil([&] { return platform.inputMonitor().lastUserEventServerTime() != 0; }));

    auto& b = show({{"state", "ready"}, {"text", "An answer"}, {"posterMode", true}, {"pinned", true}});
    EXPECT_TRUE(waitUntil([&] {
        return runTool("xdotool", {"getactivewindow"}).trimmed() == QString::number(b.window()->winId());
    })) << "the window manager did not bring the bubble forward";
    xdotoolProcessingEvents({"key", "--clearmodifiers", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return !b.configuration.posterMode; }));
    platform.inputMonitor().removeMonitor(token);
    xterm.kill();
    xterm.waitForFinished(3000);
}

TEST_F(BubbleX11Test, DesktopClicksCloseOnlyAnUnpinnedBubble)
{
    auto& b = show({{"state", "ready"}, {"text", "An answer"}, {"pinned", true}});
    ASSERT_TRUE(waitUntil([&] { return b.window()->isVisible(); }));
    // The global monitor records on its own connection once it has started.
    ASSERT_TRUE(waitUntil([&] { return !platform.inputMonitor().backend().isEmpty(); }));
    QThread::msleep(200);
    clickDesktop();
    waitUntil([] { return false; }, 0.8);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(b.window()->isVisible());

    b.togglePin();
    AIResponseBubbleConfiguration::storePinnedPreference(true);
    clickDesktop();
    EXPECT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(events, QStringList{"closed"});
    EXPECT_FALSE(b.window()->isVisible());
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    UiAnimations::setEnabled(false);
    ::testing::InitGoogleTest(&argc, argv);
    if (!X11Platform::isAvailable()) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
