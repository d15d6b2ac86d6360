#include "toolbar/ToolbarCoordinator.h"
#include "ToolbarTestSupport.h"

#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "foundation/Scheduler.h"
#include "input/FallbackActor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/PreferencesKeys.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Records what the coordinator asks of its presenter.
class RecordingPresenter : public ToolbarPresenter {
public:
    struct Presentation {
        QStringList actionIDs;
        QRectF frame;
        bool acceptsFileDrops = false;
        std::optional<ToolbarOrientation> orientation;
        std::optional<ToolbarItemDisplayOptions> display;
    };
    QList<Presentation>* presentations = nullptr;
    QStringList* log = nullptr;

    ToolbarPresenterDelegate* delegate() const override { return m_delegate; }
    void setDelegate(ToolbarPresenterDelegate* d) override { m_delegate = d; }
    void setPresentationOptions(bool accepts, std::optional<ToolbarOrientation> orientation,
                                std::optional<ToolbarItemDisplayOptions> display) override
    {
        m_next = {{}, {}, accepts, orientation, display};
    }
    void present(const QList<QuivyxActionPtr>& actions, const QRectF& frame) override
    {
        m_next.frame = frame;
        for (const auto& a : actions) m_next.actionIDs << a->identifier();
        presentations->append(m_next);
        *log << "present";
    }
    void dismiss() override { *log << "dismiss"; }

private:
    ToolbarPresenterDelegate* m_delegate = nullptr;
    Presentation m_next;
};

TextContent selectionWithText(const QString& text, SelectionSource source = SelectionSource::accessibilityAPI)
{
    TextContent c;
    c.text = text;
    c.source = source;
    c.frame = QRectF(100, 200, 50, 20);
    return c;
}

class ToolbarCoordinatorTest : public ::testing::Test {
protected:
    ToolbarCoordinatorTest()
    {
        services.contextualActions = [this](TextContent content) -> QCoro::Task<QList<QuivyxActionPtr>> {
            log << "gather:" + content.text;
            if (gatherDelay > 0) {
                auto waiting = Scheduler::shared().sleep(fromSeconds(gatherDelay));
                co_await waiting;
            }
            QList<QuivyxActionPtr> answer = actions;  // a copy: the list serves every show
            co_return answer;
        };
        services.fileDragToolbarActions = [this](std::optional<QString>) { return actions; };
        services.quickPasteToolbarActions = [this](std::optional<QString> bundle) {
            log << "quickPaste:" + bundle.value_or("none");
            return actions;
        };
        services.readSelectionByCopy = [this](SelectionGestureType,
                                              bool useCommandC) -> QCoro::Task<std::optional<TextContent>> {
            log << QStringLiteral("read:%1").arg(useCommandC);
            co_return useCommandC ? secondRead : std::nullopt;
        };
        services.performSynchronously = [this](QString id, TextContent, std::optional<QUuid>, bool) {
            log << "sync:" + id;
            return id == "sync.action";
        };
        services.perform = [this](QString id, TextContent content, std::optional<QUuid>, bool) -> QCoro::Task<void> {
            log << "perform:" + id + ":" + content.text;
            co_return;
        };
        services.makeFileDragTextContent = [](QPointF p) {
            TextContent c;
            c.frame = QRectF(p, QSizeF(1, 1));
            c.screenPosition = p;
            c.source = SelectionSource::fileDrag;
            return c;
        };
        services.makeFileDropTextContent = [](QList<QUrl> local, QList<QUrl>, QPointF p) -> QCoro::Task<TextContent> {
            TextContent c;
            c.text = local.value(0).toLocalFile() + QStringLiteral("@%1,%2").arg(p.x()).arg(p.y());
            co_return c;
        };
        services.mouseLocation = [] { return QPointF(7, 7); };
        services.dismissOCROverlays = [this] { log << "ocr-dismiss"; };
        services.makePresenter = [this] {
            auto presenter = std::make_unique<RecordingPresenter>();
            presenter->presentations = &presentations;
            presenter->log = &log;
            return presenter;
        };
        actions = toolbarTestActions(2);
    }

    ScopedVirtualScheduler clock;
    ToolbarSettingsScope settings;
    ToolbarCoordinatorServices services;
    QList<QuivyxActionPtr> actions;
    double gatherDelay = 0;
    std::optional<TextContent> secondRead;
    QList<RecordingPresenter::Presentation> presentations;
    QStringList log;
};

TEST_F(ToolbarCoordinatorTest, WaitsTheDelayAndOnlyTheLastOfTwoQuickShowsPresents)
{
    settings.set(PreferencesKey::toolbarDelay, 200);
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::direct(selectionWithText("first")));
    clock.scheduler.advance(10ms);
    coordinator.show(ToolbarSource::direct(selectionWithText("second")));
    clock.scheduler.advance(199ms);
    EXPECT_TRUE(presentations.isEmpty());
    clock.scheduler.advance(10ms);
    ASSERT_EQ(presentations.size(), 1);
    EXPECT_EQ(log, (QStringList{"gather:second", "present"}));
    EXPECT_EQ(coordinator.currentContent()->text, "second");

    // A file-drag toolbar never waits.
    coordinator.show(ToolbarSource::fileDrag(QPointF(30, 40), std::nullopt));
    EXPECT_EQ(presentations.size(), 2);
    EXPECT_TRUE(presentations.last().acceptsFileDrops);
    EXPECT_EQ(coordinator.currentFileDragActionPoint(), QPointF(30, 40));
    coordinator.hide();
    EXPECT_FALSE(coordinator.currentFileDragActionPoint());
}

TEST_F(ToolbarCoordinatorTest, AHideWhileActionsAreGatheredKeepsTheToolbarAway)
{
    gatherDelay = 0.05;
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::direct(selectionWithText("late")));
    clock.scheduler.advance(10ms);
    coordinator.hide();
    clock.scheduler.advance(100ms);
    EXPECT_TRUE(presentations.isEmpty());
    EXPECT_FALSE(coordinator.currentContent());
}

TEST_F(ToolbarCoordinatorTest, MenuBarReadsTwiceThenAborts)
{
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::menuBar(SelectionGestureType::click(2, QPointF(5, 5))));
    // Nothing read: the toolbar is taken down (no presenter yet) and the overlays go too.
    EXPECT_EQ(log, (QStringList{"read:0", "read:1", "ocr-dismiss"}));
    EXPECT_TRUE(presentations.isEmpty());

    log.clear();
    secondRead = selectionWithText("copied");
    coordinator.show(ToolbarSource::menuBar(SelectionGestureType::click(2, QPointF(5, 5))));
    EXPECT_EQ(log, (QStringList{"read:0", "read:1", "gather:copied", "present"}));
}

TEST_F(ToolbarCoordinatorTest, NoFittingActionsTakesAShownToolbarDown)
{
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::direct(selectionWithText("a")));
    actions.clear();
    log.clear();
    coordinator.show(ToolbarSource::direct(selectionWithText("b")));
    EXPECT_EQ(log, (QStringList{"gather:b", "dismiss", "ocr-dismiss"}));
    EXPECT_EQ(coordinator.currentContent()->text, "a");
}

TEST_F(ToolbarCoordinatorTest, SourcesSetTheirFramesAndOverrides)
{
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::direct(selectionWithText("clip", SelectionSource::clipboard)));
    coordinator.show(ToolbarSource::direct(selectionWithText("plain")));
    coordinator.show(ToolbarSource::quickPasteActions(QPointF(300, 400), QString("org.example.editor")));
    ASSERT_EQ(presentations.size(), 3) << log.join(" ").toStdString();
    EXPECT_EQ(presentations[0].orientation, ToolbarOrientation::vertical);
    EXPECT_EQ(presentations[0].display, (ToolbarItemDisplayOptions{true, true, false}));
    EXPECT_FALSE(presentations[1].orientation);
    EXPECT_FALSE(presentations[1].display);
    EXPECT_EQ(presentations[2].frame, QRectF(298, 398, 4, 4));
    EXPECT_TRUE(log.contains("quickPaste:org.example.editor"));
    const TextContent& quick = *coordinator.currentContent();
    EXPECT_TRUE(quick.canPaste);
    EXPECT_FALSE(quick.canCut);
    EXPECT_EQ(quick.source, SelectionSource::hotkey);
}

TEST_F(ToolbarCoordinatorTest, ClicksHideFirstThenPerform)
{
    ToolbarCoordinator coordinator(services);
    coordinator.presenterDidSelectAction("test.action.0", std::nullopt);
    EXPECT_EQ(log, (QStringList{"ocr-dismiss"}));  // nothing shown yet: only the hide

    coordinator.show(ToolbarSource::direct(selectionWithText("text")));
    log.clear();
    coordinator.presenterDidSelectAction("sync.action", QUuid::createUuid());
    coordinator.presenterDidSelectAction("test.action.1", QUuid::createUuid());
    EXPECT_EQ(log, (QStringList{"dismiss", "ocr-dismiss", "sync:sync.action", "dismiss", "ocr-dismiss",
                                "sync:test.action.1", "perform:test.action.1:text"}));
}

TEST_F(ToolbarCoordinatorTest, DropsLandAtTheGivenThenTheActionPoint)
{
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::fileDrag(QPointF(30, 40), QPointF(50, 60)));
    log.clear();
    coordinator.presenterDidDropFiles("test.action.0", FileDragResourcePayload{}, std::nullopt, std::nullopt);
    EXPECT_TRUE(log.isEmpty());  // an empty drop is ignored
    FileDragResourcePayload payload;
    payload.localFileURLs = {QUrl::fromLocalFile("/tmp/x.png")};
    coordinator.presenterDidDropFiles("test.action.0", payload, std::nullopt, std::nullopt);
    EXPECT_TRUE(log.contains("perform:test.action.0:/tmp/x.png@50,60"));
    // The hide cleared the action point: the next drop without a point lands at the pointer.
    coordinator.presenterDidDropFiles("test.action.0", payload, std::nullopt, std::nullopt);
    EXPECT_TRUE(log.contains("perform:test.action.0:/tmp/x.png@7,7"));
}

}  // namespace

TEST_F(ToolbarCoordinatorTest, WritesItsDiagnosticLinesUnderItsCategory)
{
    DiagnosticRecording::shared().stop();
    InMemoryLogStore::shared().clearSynchronously();
    DiagnosticRecording::shared().start();
    {
        ToolbarCoordinator coordinator(services);
        coordinator.show(ToolbarSource::direct(selectionWithText("a")));
        coordinator.hide();
        coordinator.show(ToolbarSource::menuBar(SelectionGestureType::click(2, QPointF(5, 5))));
        actions.clear();
        coordinator.show(ToolbarSource::quickPasteActions(QPointF(300, 400), std::nullopt));
    }
    const QList<LogEntry> logs = InMemoryLogStore::shared().snapshot();
    DiagnosticRecording::shared().stop();
    QStringList messages;
    for (const LogEntry& e : logs) {
        messages << e.message;
        EXPECT_FALSE(e.operationID) << e.message.toStdString();
    }
    const QStringList expected{
        "TOOLBAR show requested source=direct",
        "TOOLBAR presenting actionCount=2 frame=(100.0, 200.0, 50.0, 20.0)",
        "TOOLBAR hide requested hasPresenter=true hasContent=true",
        "TOOLBAR show requested source=menuBar",
        "TOOLBAR aborted reason=no-content",
        "TOOLBAR hide requested hasPresenter=true hasContent=true",
        "TOOLBAR show requested source=quickPasteActions",
        "TOOLBAR aborted reason=no-contextual-actions",
        "TOOLBAR hide requested hasPresenter=true hasContent=true",
    };
    EXPECT_EQ(messages.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(ToolbarCoordinatorTest, MenuBarShowsWhatTheCopyFallbackReadAndRestoresThePasteboard)
{
    FakePlatform platform;
    platform.install();
    platform.workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor")});
    platform.workspace().setFrontmost(100, false);
    PasteboardItem users, selected;
    users.setData(PasteboardType::string, "the user's");
    selected.setData(PasteboardType::string, "selected words");
    platform.pasteboard().setExternalItems({users});
    // The editor's Copy menu item is disabled, so the first read gives nothing; Ctrl+C copies.
    platform.keyPoster().setOnPost([&](const FakeKeyPoster::Posted& posted) {
        if (posted.chord == SystemChord::copy) platform.pasteboard().setExternalItems({selected});
    });
    FallbackActor::Dependencies dependencies;
    dependencies.editCommandAvailability = [](qint32) -> QCoro::Task<AXEditCommandAvailability> {
        co_return AXEditCommandAvailability{AXCommandAvailability::disabled, AXCommandAvailability::enabled,
                                            AXCommandAvailability::enabled};
    };
    FallbackActor actor(dependencies);
    services.readSelectionByCopy = [&actor](SelectionGestureType gesture, bool useCommandC) {
        return actor.readSelectionByCopy(gesture, useCommandC);
    };
    ToolbarCoordinator coordinator(services);
    coordinator.show(ToolbarSource::menuBar(SelectionGestureType::click(2, QPointF(320, 240))));
    // The actor reads the pasteboard on its own queue (real threads) and polls on the virtual clock.
    QElapsedTimer wall;
    wall.start();
    while (presentations.isEmpty() && log.isEmpty() && wall.elapsed() < 20000) {
        QCoreApplication::processEvents();
        if (clock.scheduler.pendingCount() > 0) clock.scheduler.advance(std::max(clock.scheduler.nextDueIn(), Duration::zero()));
        QThread::msleep(1);
    }
    ASSERT_EQ(presentations.size(), 1) << log.join(" ").toStdString();
    EXPECT_EQ(log.first(), "gather:selected words");
    EXPECT_EQ(presentations[0].frame, QRectF(320, 240, 1, 1));
    const TextContent& content = *coordinator.currentContent();
    EXPECT_EQ(content.source, SelectionSource::menuBarAction);
    EXPECT_EQ(content.bundleID, "org.example.Editor");
    int copies = 0;
    for (const auto& posted : platform.keyPoster().posted()) copies += posted.chord == SystemChord::copy;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(platform.pasteboard().items(), QList<PasteboardItem>{users});
}
