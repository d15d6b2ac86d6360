// End to end on the Xvfb desktop with openbox: a plug-in window takes focus and is kept above by
// the window manager while pinned; the pin button clicked by xdotool lets it back to the normal
// level, and a click on the desktop then closes it, while a click inside it does not.
#include "../PluginWebTestSupport.h"

#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11Platform.h"
#include "plugins/web/PluginUIContainerView.h"
#include "ui/KitButton.h"

#include <QApplication>
#include <QWindow>

namespace {
class PluginWindowX11Test : public PluginWebTest {
protected:
    PluginWindowX11Test() { x11.install(); }

    static bool keptAbove(QWidget* window)
    {
        return runTool("xprop", {"-id", QString::number(window->winId()), "_NET_WM_STATE"})
            .contains("_NET_WM_STATE_ABOVE");
    }
    static void click(const QPoint& at)
    {
        runToolProcessingEvents(
            "xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    X11Platform x11;
};
}  // namespace

TEST_F(PluginWindowX11Test, PinUnpinAndOutsideClicks)
{
    install("com.example.x11", {{"index.html", "<body style='margin:0;height:100vh'>page</body>"}});
    ASSERT_TRUE(open("com.example.x11", "index.html", {{"width", 300}, {"height", 200}}));
    PluginWindowController* controller = ui->controllerForWindow("W1");
    PluginWindow* window = controller->window();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; })) << "the window never took focus";
    ASSERT_TRUE(waitUntil([&] { return keptAbove(window); }));

    // Pinned: a desktop click leaves it.
    const QRect frame = window->frameGeometry();
    click(QPoint(frame.right() + 120, frame.bottom() + 40));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(ui->windowIDs(), QStringList{"W1"});

    // The pin button, clicked for real.
    KitButton* pin = controller->containerView()->pinButton();
    click(pin->mapToGlobal(pin->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return !controller->isPinned(); }));
    EXPECT_TRUE(waitUntil([&] { return !keptAbove(window); }));
    EXPECT_EQ(sharedDefaults().object(PluginWindowController::isPinnedKey), QVariant(false));

    // Inside the window: stays; on the desktop: closes.
    click(window->mapToGlobal(QPoint(150, 150)));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(ui->windowIDs(), QStringList{"W1"});
    click(QPoint(frame.right() + 140, frame.bottom() + 60));
    EXPECT_TRUE(waitUntil([&] { return ui->windowIDs().isEmpty(); }));

    // The next window starts unpinned, at the normal level.
    ASSERT_TRUE(open("com.example.x11", "index.html", {}, "W2"));
    PluginWindow* second = ui->controllerForWindow("W2")->window();
    ASSERT_TRUE(waitUntil([&] { return second->isVisible() && second->windowHandle()->isExposed(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(keptAbove(second));
}
