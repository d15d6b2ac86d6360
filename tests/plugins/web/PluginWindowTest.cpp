#include "PluginWebTestSupport.h"

#include "plugins/web/PluginUIContainerView.h"
#include "ui/KitButton.h"
#include "ui/KitWindows.h"
#include "TestOutput.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {
const QuivyxSourceFileMap kPluginWindowPage = {{"index.html", "<body style='background:#3a6'>page</body>"}};
}

// One window per plug-in: a second request brings it back with the new context and nothing else;
// after it closed the next request opens a new one under the new identifier.
TEST_F(PluginWebTest, OneWindowPerPluginAndItsPlace)
{
    install("com.example.win", kPluginWindowPage);
    PluginWebViewController* page =
        open("com.example.win", "index.html",
             {{"width", "wide"}, {"height", 250}, {"title", "Tool"}, {"position", QVariantMap{{"x", 40}}}}, "W1");
    ASSERT_TRUE(page);
    PluginWindowController* controller = ui->controllerForWindow("W1");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(controller->window()->size(), QSize(400, 250 + 36));  // "wide" is no number
    EXPECT_LE((controller->window()->geometry().center() - available.center()).manhattanLength(), 2);  // centered
    EXPECT_EQ(controller->containerView()->titleLabel()->text(), "Tool");

    ui->displayUI("com.example.win", "index.html", {{"width", 100}, {"title", "Other"}}, "W2", {});
    EXPECT_EQ(ui->windowIDs(), QStringList{"W1"});
    EXPECT_EQ(controller->window()->size(), QSize(400, 286));
    EXPECT_EQ(controller->containerView()->titleLabel()->text(), "Tool");

    // The page's top left is given from the main screen's top left; the header sits above it.
    ui->closeWindow("W1");
    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    ui->displayUI("com.example.win", "index.html", {{"height", 300}, {"position", QVariantMap{{"x", 40}, {"y", 100}}}},
                  "W3", {});
    ASSERT_EQ(ui->windowIDs(), QStringList{"W3"});
    const QRectF frame = KitWindows::frameInCocoa(ui->controllerForWindow("W3")->window());
    EXPECT_EQ(frame.topLeft(), QPointF(40, screenHeight - 100 - 300));
    EXPECT_EQ(frame.bottom(), screenHeight - 100 + 36);  // Cocoa top edge (y up)

    // Larger than the screen: clamped, header included.
    ui->closeWindow("W3");
    ui->displayUI("com.example.win", "index.html", {{"width", 100000}, {"height", 100000}}, "W4", {});
    EXPECT_EQ(ui->controllerForWindow("W4")->window()->size(), available.size());

    // Unknown plug-in: nothing.
    ui->displayUI("com.example.none", "index.html", {}, "W5", {});
    EXPECT_EQ(ui->windowIDs(), QStringList{"W4"});
}

// The top edge and width stay; only the bottom edge moves.
TEST_F(PluginWebTest, ResizeKeepsTheTopEdge)
{
    install("com.example.resize", kPluginWindowPage);
    ASSERT_TRUE(
        open("com.example.resize", "index.html", {{"height", 300}, {"position", QVariantMap{{"x", 100}, {"y", 100}}}}));
    PluginWindow* window = ui->controllerForWindow("W1")->window();
    const QRectF before = KitWindows::frameInCocoa(window);
    ui->resizeWindow("W1", 0, 200);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return window->height() == 236; }));
    const QRectF after = KitWindows::frameInCocoa(window);
    EXPECT_EQ(after, QRectF(before.x(), before.y() + before.height() - 236, before.width(), 236));
    ui->resizeWindow("nothing", 0, 50);
}

// Pinned by default: kept above, no monitor. Unpinning writes the setting, drops the level and
// installs one monitor; an outside click closes, a click inside the frame or while suppressed does
// not. The next window opens as last chosen.
TEST_F(PluginWebTest, PinOutsideClicksAndSuppression)
{
    install("com.example.pin", kPluginWindowPage);
    ASSERT_TRUE(open("com.example.pin", "index.html"));
    PluginWindowController* controller = ui->controllerForWindow("W1");
    const quint32 window = quint32(controller->window()->winId());
    EXPECT_TRUE(controller->isPinned());
    EXPECT_TRUE(platform.windowManager().isKeptAbove(window)) << [&] {
        std::string s = std::to_string(window) + ":";
        for (auto [w, a] : platform.windowManager().keepAboveRequests())
            s += " " + std::to_string(w) + "=" + std::to_string(a);
        return s;
    }();
    EXPECT_FALSE(controller->hasOutsideClickMonitor());
    const QRectF frame = KitWindows::frameInCocoa(controller->window());
    const QPointF outside(frame.right() + 50, frame.top() + 10), inside = frame.center();
    platform.inputMonitor().mouseDown(outside);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui->windowIDs(), QStringList{"W1"});

    controller->containerView()->pinButton()->click();
    EXPECT_FALSE(controller->isPinned());
    EXPECT_EQ(sharedDefaults().object(PluginWindowController::isPinnedKey), QVariant(false));
    EXPECT_FALSE(platform.windowManager().isKeptAbove(window));
    EXPECT_EQ(controller->containerView()->pinButton()->symbolName(), "pin");
    EXPECT_TRUE(controller->hasOutsideClickMonitor());

    platform.inputMonitor().mouseDown(inside);
    auto end = ui->beginOutsideClickSuppression("W1");
    platform.inputMonitor().mouseDown(outside);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->windowIDs(), QStringList{"W1"});
    end();
    end();  // lowers once
    EXPECT_EQ(controller->outsideClickAutoCloseSuppressionCount, 0);
    PluginUIManager::endOutsideClickSuppression(std::make_shared<bool>(false), {controller});
    EXPECT_EQ(controller->outsideClickAutoCloseSuppressionCount, 0);  // never below zero

    ASSERT_TRUE(manager->host("com.example.pin"));
    auto host = hosts.value("com.example.pin");
    platform.inputMonitor().mouseDown(outside);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return ui->windowIDs().isEmpty(); }));
    EXPECT_EQ(host->removals, 1);

    ASSERT_TRUE(open("com.example.pin", "index.html", {}, "W2"));
    controller = ui->controllerForWindow("W2");
    EXPECT_FALSE(controller->isPinned());
    EXPECT_FALSE(platform.windowManager().isKeptAbove(quint32(controller->window()->winId())));
    controller->containerView()->pinButton()->click();
    EXPECT_FALSE(controller->hasOutsideClickMonitor());
    EXPECT_EQ(controller->containerView()->pinButton()->symbolName(), "pin.fill");

    // Closed by the manager, then the page's disappearance: the host hears it once.
    ASSERT_TRUE(manager->host("com.example.pin"));
    auto second = hosts.value("com.example.pin");
    ASSERT_NE(second, host);
    ui->closeWindow("W2");
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(second->removals, 1);
}

// A folder input runs a folders-only panel while the window sits at the normal level.
TEST_F(PluginWebTest, FolderInputRunsThePanelAtTheNormalLevel)
{
    install("com.example.files",
            {{"index.html", "<body style='margin:0'><input type=file webkitdirectory id=f style='display:block;"
                            "width:200px;height:40px'><input type=file multiple id=m style='display:block;"
                            "width:200px;height:40px'></body>"}});
    PluginWebViewController* page = open("com.example.files", "index.html");
    ASSERT_TRUE(page);
    const quint32 window = quint32(ui->controllerForWindow("W1")->window()->winId());
    QList<std::pair<PluginWebViewController::OpenPanelRequest, bool>> seen;
    PluginWebViewController::setOpenPanelRunner(
        [&](const PluginWebViewController::OpenPanelRequest& request, QWidget*) {
            seen.append({request, platform.windowManager().isKeptAbove(window)});
            return QStringList();
        });
    // File inputs open only for a user's click: one at each input's place.
    QWidget* target = page->webView()->focusProxy();
    ASSERT_TRUE(target);
    for (int y : {20, 60}) {
        const int before = seen.size();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, y));
        ASSERT_TRUE(pluginWebWaitUntil([&] { return seen.size() == before + 1; }, 5000)) << y;
    }
    EXPECT_TRUE(seen[0].first.allowsDirectories);
    EXPECT_FALSE(seen[0].second);
    EXPECT_TRUE(seen[1].first.allowsMultipleSelection);
    EXPECT_TRUE(platform.windowManager().isKeptAbove(window));
}

// The window in light and dark, grabbed for a look.
TEST_F(PluginWebTest, GrabbedInLightAndDark)
{
    install("com.example.look", {{"index.html", "<body style='font:14px sans-serif;color:#345;padding:12px'>"
                                                "A plug-in page</body>"}});
    ASSERT_TRUE(open("com.example.look", "index.html", {{"width", 320}, {"height", 160}, {"title", "Look"}}));
    PluginWindowController* controller = ui->controllerForWindow("W1");
    // The page's first frame comes after its load.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const auto& [name, appearance] : {std::pair{"light", Appearance::aqua()}, {"dark", Appearance::darkAqua()}}) {
        AppearanceManager::setAppearance(controller->window(), appearance);
        EXPECT_EQ(controller->containerView()->titleLabel()->palette().color(QPalette::WindowText),
                  PluginUIContainerView::titleColor(std::string(name) == "dark"));
        EXPECT_EQ(controller->containerView()->closeButton()->contentTintColor(),
                  PluginUIContainerView::headerTint(std::string(name) == "dark"));
        EXPECT_EQ(controller->containerView()->pinButton()->contentTintColor(), QColor(0, 122, 255));
        // Grabbed once the page's text shows below the header.
        QImage image;
        EXPECT_TRUE(pluginWebWaitUntil(
            [&] {
                image = controller->window()->grab().toImage();
                for (int y = 50; y < 90; ++y)
                    for (int x = 10; x < 150; ++x)
                        if (qAbs(QColor(image.pixel(x, y)).blue() - 0x55) < 12 &&
                            QColor(image.pixel(x, y)).red() < 0x50)
                            return true;
                return false;
            },
            5000))
            << name;
        EXPECT_EQ(image.size(), QSize(320, 196));
        image.save(
            (testEnvironmentPath("QUIVYX_PLUGIN_WEB_GRABS") + QStringLiteral("/plugin-window-%1.png")).arg(name));
    }
}
