#include "AccessFixture.h"

#include "access/PermissionViewController.h"
#include "foundation/NotificationCenter.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"
#include "ui/KitButton.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class PermissionWindowTest : public AccessTest {
protected:
    ~PermissionWindowTest() override { UiAnimations::setEnabled(false); }

    void tick()
    {
        clock.scheduler.advance(1s);
        clock.scheduler.runDue();
    }
};

TEST_F(PermissionWindowTest, ClosesOnGrantAndPostsOnce)
{
    ax().setTrusted(false);
    PermissionViewController view;
    view.setWindowFlag(Qt::WindowCloseButtonHint, false);
    view.show();
    int granted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        PermissionViewController::permissionGrantedNotification, [&](const Notification&) { ++granted; });
    clock.scheduler.advance(3s);
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(view.isPolling());

    ax().setTrusted(true);
    tick();
    EXPECT_FALSE(view.isPolling());
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(view.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(granted, 1);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PermissionWindowTest, AlreadyGrantedClosesOnTheFirstTick)
{
    ax().setTrusted(true);
    PermissionViewController view;
    view.show();
    clock.scheduler.advance(900ms);
    clock.scheduler.runDue();
    EXPECT_TRUE(view.isVisible());
    clock.scheduler.advance(100ms);
    clock.scheduler.runDue();
    EXPECT_FALSE(view.isVisible());
}

TEST_F(PermissionWindowTest, LaterClosesAtOnce)
{
    ax().setTrusted(false);
    PermissionViewController view;
    view.show();
    EXPECT_EQ(view.openButton()->text(), "Open Settings");
    view.laterButton()->click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(workspace().accessibilitySettingsOpenCount(), 0);
}

// Opening the desktop's accessibility settings, found or not, leaves the window open and polling;
// Return presses the button.
TEST_F(PermissionWindowTest, OpenSettingsKeepsWaiting)
{
    ax().setTrusted(false);
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available);
        workspace().setAccessibilitySettingsAvailable(available);
        const int before = workspace().accessibilitySettingsOpenCount();
        PermissionViewController view;
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.openButton()->click();
        QTest::keyClick(&view, Qt::Key_Return);  // a shortcut press shows the button pressed briefly
        EXPECT_TRUE(QTest::qWaitFor([&] { return workspace().accessibilitySettingsOpenCount() == before + 2; }, 2000));
        EXPECT_TRUE(workspace().openRequests().isEmpty());  // no URL handed to xdg-open
        tick();
        EXPECT_TRUE(view.isVisible());
        EXPECT_TRUE(view.isPolling());
    }
}

TEST_F(PermissionWindowTest, LayoutFollowsTheGuide)
{
    ax().setTrusted(false);
    PermissionViewController view;
    view.show();
    EXPECT_EQ(view.width(), 530);
    EXPECT_GE(view.height(), 700);
    const AdaptiveGlassConfiguration& glass = view.glassView()->configuration();
    EXPECT_EQ(glass.kind, AdaptiveGlassSurfaceKind::window);
    EXPECT_EQ(glass.cornerRadius, 0);
    ASSERT_TRUE(glass.tintColor);
    EXPECT_EQ(glass.tintColor->alphaF(), SystemColors::white(0.03).alphaF());
    EXPECT_DOUBLE_EQ(glass.fallbackTintOpacity, 0.08);
    EXPECT_FALSE(glass.outlineColor);
    EXPECT_FALSE(glass.hidesNativeGlassBackground);

    // Every symbol the window names is drawn; the two buttons share the row equally.
    int symbols = 0;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->objectName().isEmpty()) continue;
        ++symbols;
        EXPECT_FALSE(label->pixmap().isNull()) << label->objectName().toStdString();
    }
    EXPECT_EQ(symbols, 11);
    EXPECT_EQ(view.laterButton()->width(), view.openButton()->width());
    const QRect later = view.laterButton()->geometry(), open = view.openButton()->geometry();
    EXPECT_EQ(open.left() - later.right() - 1, 12);
    EXPECT_EQ(view.openButton()->mapTo(&view, QPoint(open.width(), 0)).x(), 530 - 40);

    const QString shots = qEnvironmentVariable("QUIVYX_ACCESS_SHOT");
    for (const Appearance appearance : {Appearance::aqua(), Appearance::darkAqua()}) {
        AppearanceManager::setAppearance(&view, appearance);
        const QImage shot = view.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        if (shots.isEmpty()) continue;
        QPixmap sharp(view.size() * 2);  // two pixels a point, as on a high-density screen
        sharp.setDevicePixelRatio(2);
        view.render(&sharp);
        sharp.save(shots + (isDarkAppearance(appearance) ? "-dark.png" : "-light.png"));
    }
}

TEST_F(PermissionWindowTest, KnobPulsesWhileShown)
{
    ax().setTrusted(false);
    UiAnimations::setEnabled(true);
    PermissionViewController view;
    EXPECT_FALSE(view.isPulsing());
    view.show();
    ASSERT_TRUE(view.isPulsing());
    QAbstractAnimation* pulse = view.pulseAnimation();
    EXPECT_EQ(pulse->loopCount(), -1);

    // Out over one second, back over the next, eased at both ends.
    struct Sample {
        int ms;
        double scale;
        double green;  // red and blue of the knob
    };
    for (const Sample& s : {Sample{0, 1.0, 1.0}, Sample{500, 1.075, 0.9}, Sample{1000, 1.15, 0.8},
                            Sample{1500, 1.075, 0.9}, Sample{2000, 1.0, 1.0}, Sample{3000, 1.15, 0.8}}) {
        SCOPED_TRACE(s.ms);
        pulse->setCurrentTime(s.ms);
        EXPECT_NEAR(view.knobScale(), s.scale, 0.002);
        EXPECT_NEAR(view.knobColor().redF(), s.green, 0.005);
        EXPECT_NEAR(view.knobColor().blueF(), s.green, 0.005);
        EXPECT_NEAR(view.knobColor().greenF(), 1.0, 0.005);
    }
    pulse->setCurrentTime(250);
    EXPECT_LT(view.knobScale(), 1.0 + 0.15 * 0.25);  // slow start

    view.hide();
    EXPECT_FALSE(view.isPulsing());
    EXPECT_DOUBLE_EQ(view.knobScale(), 1.0);
    view.show();
    EXPECT_TRUE(view.isPulsing());
    view.laterButton()->click();
    EXPECT_FALSE(view.isPulsing());
}

}  // namespace
