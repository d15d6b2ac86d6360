#include "toolbar/FileDragContent.h"
#include "toolbar/MenuItemView.h"
#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarCoordinator.h"
#include "toolbar/ToolbarScreens.h"
#include "toolbar/ToolbarObserver.h"
#include "toolbar/ToolbarViewController.h"
#include "ToolbarTestSupport.h"

#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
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

bool waitForCondition(const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i) QCoreApplication::processEvents();
    return done();
}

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
    // Sized to its three items on the first presentation, not to the empty toolbar it began as.
    EXPECT_EQ(frame.size(), QSizeF(presenter.toolbarViewController()->fittingSize()));
    EXPECT_GT(frame.width(), 3 * 28);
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
    // Centred 6 points above the toolbar (within the rounding of window positions to pixels).
    EXPECT_NEAR(button.center().x(), panel.center().x(), 1);
    EXPECT_EQ(button.y(), panel.bottom() + 6);
    EXPECT_EQ(button.size(), QSizeF(20, 20));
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

TEST_F(ToolbarPresenterTest, WritesItsDiagnosticLinesUnderItsCategories)
{
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return true; });
    DiagnosticRecording::shared().stop();
    InMemoryLogStore::shared().clearSynchronously();
    DiagnosticRecording::shared().start();
    presenter.present(toolbarTestActions(3), QRectF(200, 200, 100, 20));
    const QRectF frame = presenter.panelFrame();
    platform.inputMonitor().click(QPointF(5, 5));
    const QList<LogEntry> logs = InMemoryLogStore::shared().snapshot();
    DiagnosticRecording::shared().stop();
    QStringList lines;
    for (const LogEntry& e : logs) lines << e.message;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QStringList expected{
        "TOOLBAR presenter received actionCount=3",
        QStringLiteral("TOOLBAR layout panelSize=(%1.0, %2.0) selectionFrame=(200.0, 200.0, 100.0, 20.0) "
                       "screenFrame=(0.0, 0.0, %3.0, %4.0) maxWidth=%5.0 maxHeight=%6.0")
            .arg(frame.width())
            .arg(frame.height())
            .arg(screen.width())
            .arg(screen.height())
            .arg(screen.width() - 24)
            .arg(screen.height() - 24),
        QStringLiteral("TOOLBAR presentation completed panelFrame=(%1.0, 230.0, %2.0, %3.0) visible=true "
                       "fileDragMode=false")
            .arg(frame.x())
            .arg(frame.width())
            .arg(frame.height()),
        "TOOLBAR hide reason=mouse-click-outside",
    };
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(ToolbarPresenterTest, FileDragsHighlightAndDropOnItemsThatTakeFiles)
{
    NativeToolbarPresenter::setAccessibilityTrustedProvider([] { return true; });
    const QList<QuivyxActionPtr> actions{
        std::make_shared<ToolbarTestAction>("com.Quivyx.actions.system_share", "Share", "square.and.arrow.up"),
        std::make_shared<ToolbarTestAction>("test.text.only", "Text only", "textformat.abc")};
    ToolbarCoordinatorServices services = ToolbarCoordinatorServices::standard();
    services.fileDragToolbarActions = [&](std::optional<QString>) { return actions; };
    QList<TextContent> performed;
    services.perform = [&](QString id, TextContent content, std::optional<QUuid>, bool) -> QCoro::Task<void> {
        performed << content;
        co_return;
    };
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::fileDrag(QPointF(260, 230), std::nullopt));
    auto* native = dynamic_cast<NativeToolbarPresenter*>(coordinator.currentPresenter());
    ASSERT_TRUE(native && native->isPanelVisible());
    const QList<MenuItemView*> items = native->toolbarViewController()->itemViews();
    ASSERT_EQ(items.size(), 2);
    auto screenPointOf = [](MenuItemView* item) {
        return ToolbarScreens::cocoaPointFromGlobal(QPointF(item->mapToGlobal(item->rect().center())));
    };
    const QPointF overShare = screenPointOf(items[0]), overText = screenPointOf(items[1]);

    coordinator.updateFileDragHover(overShare);
    EXPECT_TRUE(items[0]->isHighlighted());
    EXPECT_FALSE(items[1]->isHighlighted());
    coordinator.updateFileDragHover(overText);
    EXPECT_FALSE(items[0]->isHighlighted());
    EXPECT_FALSE(items[1]->isHighlighted());
    EXPECT_TRUE(coordinator.isFileDropTarget(overShare));
    EXPECT_FALSE(coordinator.isFileDropTarget(overText));
    EXPECT_FALSE(coordinator.isFileDropTarget(QPointF(5, 5)));

    FileDragResourcePayload payload;
    payload.localFileURLs = {QUrl::fromLocalFile("/tmp/a/../b.png"), QUrl::fromLocalFile("/tmp/b.png")};
    payload.remoteResourceURLs = {QUrl("https://example.org/c.jpg")};
    EXPECT_FALSE(native->deliverFileDrop(payload, std::nullopt, overText));
    ASSERT_TRUE(native->deliverFileDrop(payload, std::nullopt, overShare));
    ASSERT_TRUE(waitForCondition([&] { return !performed.isEmpty(); }));
    const TextContent& dropped = performed.first();
    EXPECT_FALSE(native->isPanelVisible());
    EXPECT_EQ(dropped.selectedFileURLs, QList<QUrl>{QUrl::fromLocalFile("/tmp/b.png")});
    EXPECT_EQ(dropped.selectedRemoteFileURLs, payload.remoteResourceURLs);
    EXPECT_EQ(dropped.text, "file:///tmp/b.png\nhttps://example.org/c.jpg");
    EXPECT_EQ(dropped.textRole, SelectionTextRole::fileReference);
    EXPECT_EQ(dropped.source, SelectionSource::fileDrag);
    EXPECT_EQ(dropped.frame, QRectF(260, 230, 1, 1));  // no action point: the trigger point
}

}  // namespace
