#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarObserver.h"
#include "toolbar/ToolbarViewController.h"
#include "ToolbarTestSupport.h"

#include "foundation/Scheduler.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "settings/PreferencesKeys.h"
#include "ui/KitWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class DismissCounter : public ToolbarPresenterDelegate {
public:
    int dismissals = 0;
    QStringList selected;
    void presenterDidSelectAction(const QString& id, const std::optional<QUuid>&) override { selected << id; }
    void presenterDidDropFiles(const QString&, const FileDragResourcePayload&, const std::optional<QPointF>&,
                               const std::optional<QUuid>&) override
    {}
    void presenterDidRequestDismiss() override { ++dismissals; }
};

class ToolbarPresenterTest : public ::testing::Test {
protected:
    ToolbarPresenterTest()
    {
        platform.install();
        // The offscreen display's one screen, as the platform layer reports it.
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        ScreenInfo screen;
        screen.frame = screen.visibleFrame = QRectF(0, 0, g.width(), g.height());
        platform.windowServer().setScreens({screen});
        settings.set(PreferencesKey::toolbarOrientation, "horizontal");
        presenter.setDelegate(&delegate);
    }
    ~ToolbarPresenterTest() override { NativeToolbarPresenter::setAccessibilityTrustedProvider({}); }

    FakePlatform platform;
    ScopedVirtualScheduler clock;
    ToolbarSettingsScope settings;
    DismissCounter delegate;
    NativeToolbarPresenter presenter;
};

TEST_F(ToolbarPresenterTest, PlacesANeverFocusedPanelAboveTheSelection)
{
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return true; });
    const QRectF selection(200, 200, 100, 20);
    presenter.present(toolbarTestActions(3), selection);
    FloatingGlassPanel* panel = presenter.toolbarPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::BypassWindowManagerHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRectF frame = presenter.panelFrame();
    // Horizontal, centred on the selection, 10 points above it.
    EXPECT_NEAR(frame.center().x(), selection.center().x(), 1);
    EXPECT_EQ(frame.y(), selection.bottom() + 10);
    EXPECT_FALSE(presenter.closeButtonPanel() && presenter.closeButtonPanel()->isVisible());
    EXPECT_TRUE(presenter.observer()->isMonitoring());

    presenter.dismiss();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(presenter.observer()->isMonitoring());
}

TEST_F(ToolbarPresenterTest, WithoutGlobalInputTheCloseButtonCountsAsTheToolbar)
{
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return false; });
    presenter.present(toolbarTestActions(2), QRectF(200, 200, 100, 20));
    QWidget* close = presenter.closeButtonPanel();
    ASSERT_TRUE(close && close->isVisible());
    EXPECT_TRUE(close->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const QRectF panel = presenter.panelFrame();
    const QRectF button = KitWindows::frameInCocoa(close);
    EXPECT_EQ(button, QRectF(panel.center().x() - 10, panel.bottom() + 6, 20, 20));
    EXPECT_EQ(presenter.observer()->additionalInteractiveFrames, QList<QRectF>{button});

    // A press on the button is no press outside; a press elsewhere asks for the dismissal.
    platform.inputMonitor().click(button.center());
    EXPECT_EQ(delegate.dismissals, 0);
    platform.inputMonitor().click(QPointF(5, 5));
    EXPECT_EQ(delegate.dismissals, 1);

    // Presented again with global input: no button is left on screen.
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return true; });
    presenter.present(toolbarTestActions(2), QRectF(200, 200, 100, 20));
    EXPECT_FALSE(close->isVisible());
}

TEST_F(ToolbarPresenterTest, ClicksReachTheDelegate)
{
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return true; });
    presenter.present(toolbarTestActions(2), QRectF(200, 200, 100, 20));
    presenter.toolbarViewController()->handleItemClick("test.action.1");
    EXPECT_EQ(delegate.selected, QStringList{"test.action.1"});
}

}  // namespace
