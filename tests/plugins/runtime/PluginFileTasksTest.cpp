#include <gtest/gtest.h>

#include "feedback/model/CompressionTaskEvent.h"
#include "foundation/NotificationCenter.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

// Collects the task events the calls post (the tests run on the main thread: posted at once).
class PluginFileTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        token = NotificationCenter::defaultCenter().addObserver(
            compressionTaskDidChangeNotificationName,
            [this](const Notification& notification) { events << compressionTaskEvent(notification); });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(token); }

    std::shared_ptr<PluginAPI> api(std::optional<QUuid> interaction = std::nullopt)
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.tasks");
        std::optional<ActionContext> context;
        if (interaction) {
            context = ActionContext();
            context->interactionID = interaction;
        }
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, context, {}, {}});
    }

    QList<CompressionTaskEventPtr> events;
    NotificationCenter::Token token = 0;
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginFileTasksTest, AnEmptyBeginShowsTheDefaults)
{
    auto tasks = api();
    const QString id = tasks->beginFileTask({});
    EXPECT_FALSE(QUuid(id).isNull());
    EXPECT_EQ(id, id.toUpper());
    ASSERT_EQ(events.size(), 1);
    const CompressionTaskEvent& e = *events[0];
    EXPECT_EQ(e.interactionID, QUuid(id));
    EXPECT_EQ(e.actionIdentifier, "plugin.file_operation");
    EXPECT_EQ(e.kind, CompressionTaskKind::fileOperation);
    EXPECT_EQ(e.phase, CompressionTaskPhase::started);
    EXPECT_EQ(e.fileName, "File Processing");
    EXPECT_EQ(e.headlineText, "Processing files…");
    EXPECT_EQ(e.detailText, "Preparing selected files…");
    EXPECT_EQ(e.totalCount, 1);
    EXPECT_DOUBLE_EQ(e.progress, 0.02);
    EXPECT_EQ(e.pluginIdentifier, "com.example.tasks");
    EXPECT_EQ(e.errorMessage, std::nullopt);
}

TEST_F(PluginFileTasksTest, IdentifiersAndCounts)
{
    auto tasks = api();
    EXPECT_EQ(
        tasks->beginFileTask(
            {{"sessionID", "  job-1 \n"}, {"totalCount", 0.0}, {"completedCount", 5.0}, {"headlineText", "Sorting"}}),
        "job-1");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]->totalCount, 1);
    EXPECT_EQ(events[0]->completedCount, 0);
    EXPECT_EQ(events[0]->fileName, "Sorting");          // the headline stands in for the file name
    EXPECT_EQ(events[0]->interactionID, std::nullopt);  // not a UUID: kept, but no card
    tasks->updateFileTask(" job-1", {});                // not trimmed here
    EXPECT_EQ(events.size(), 1);
    tasks->updateFileTask("job-1", {{"totalCount", 0.0}});
    EXPECT_EQ(tasks->fileTaskSession("job-1")->totalCount, 1);
    EXPECT_EQ(events.size(), 2);
    // A number is no session identifier: a new UUID is used.
    const QString fromNumber = tasks->beginFileTask({{"sessionID", 7.0}});
    EXPECT_FALSE(QUuid(fromNumber).isNull());
    // Counts the engine could not hold are not read: the begun values stay, as given.
    tasks->updateFileTask("job-1", {{"completedCount", std::nan("")}, {"skippedCount", 1e300}});
    EXPECT_EQ(tasks->fileTaskSession("job-1")->completedCount, 5);
    EXPECT_EQ(tasks->fileTaskSession("job-1")->skippedCount, 0);
}

TEST_F(PluginFileTasksTest, ProgressIsClampedAndFinishingEndsAtOne)
{
    auto tasks = api();
    const QString id = tasks->beginFileTask({});
    struct Case {
        QVariant progress;
        double stored;
    };
    const Case cases[] = {{1.7, 1.0}, {-3.0, 0.0}, {"0.5", 0.5}, {"half", 0.5}};
    for (const Case& c : cases) {
        tasks->updateFileTask(id, {{"progress", c.progress}});
        EXPECT_DOUBLE_EQ(tasks->fileTaskSession(id)->progress, c.stored) << qPrintable(c.progress.toString());
    }
    tasks->finishFileTask(id, {{"progress", 0.3}});
    EXPECT_EQ(events.last()->phase, CompressionTaskPhase::completed);
    EXPECT_DOUBLE_EQ(events.last()->progress, 1.0);
    tasks->failFileTask(id, {{"detailText", "Disk full"}});
    EXPECT_EQ(events.last()->phase, CompressionTaskPhase::failed);
    EXPECT_EQ(events.last()->errorMessage, "Disk full");
    // Still known after the end: an update publishes progress again.
    tasks->updateFileTask(id, {});
    EXPECT_EQ(events.last()->phase, CompressionTaskPhase::progress);
}

TEST_F(PluginFileTasksTest, ListsAreConvertedAndNeverCleared)
{
    auto tasks = api();
    const QString id = tasks->beginFileTask({
        {"batchItems",
         QVariantList{QVariantMap{{"fileName", "a.png"}, {"status", "Completed"}, {"sourceBytes", 10.0}}}},
        {"actionButtons",
         QVariantList{QVariantMap{{"kind", "undoMoves"}}, QVariantMap{{"kind", "openAll"}, {"title", "Open"}},
                      QVariantMap{{"kind", "revealTargets"}, {"title", "Show"}, {"isEnabled", "no"}}}},
        {"undoOperations",
         QVariantList{QVariantMap{{"sourcePath", "/a"}, {"destinationPath", "/b"}},
                      QVariantMap{{"sourcePath", " /c "}, {"destinationPath", "/d"}, {"fileName", "d"}}}},
        {"failureGroups", QVariantList{QVariantMap{{"label", "Locked"}, {"items", QVariantList{" x ", "", 3.0, "y"}}}}},
        {"summaryChips", QVariantList{QVariantMap{{"title", "Moved"}, {"count", -2.0}, {"tone", "success"}}}},
        {"activityEntries", QVariantList{QVariantMap{{"message", "Start"}, {"category", "plan"}, {"isPinned", "yes"}}}},
        {"sectionTitles", QVariantMap{}},
        {"targetDirectoryPaths", QVariantList{"/out", 1.0}},
    });
    const PluginFileTaskSession s = *tasks->fileTaskSession(id);
    ASSERT_EQ(s.batchItems.size(), 1);
    EXPECT_EQ(s.batchItems[0].sourceFileName, "a.png");
    EXPECT_EQ(s.batchItems[0].status, CompressionBatchItemStatus::queued);  // names match in their own case only
    EXPECT_EQ(s.batchItems[0].sourceBytes, 10);
    ASSERT_EQ(s.actionButtons.size(), 1);
    EXPECT_EQ(s.actionButtons[0],
              (CompressionFileTaskActionButton{CompressionFileTaskActionKind::revealTargets, "Show", false}));
    EXPECT_EQ(s.undoOperations, (QList<CompressionFileTaskUndoOperation>{{"/c", "/d", "d"}}));
    ASSERT_EQ(s.failureGroups.size(), 1);
    EXPECT_EQ(s.failureGroups[0].title, "Locked");
    EXPECT_EQ(s.failureGroups[0].identifier, "Locked");
    EXPECT_EQ(s.failureGroups[0].items, (QStringList{"x", "y"}));
    EXPECT_EQ(s.failureGroups[0].count, 2);
    EXPECT_EQ(s.summaryChips, (QList<CompressionTaskSummaryChip>{{"Moved", 0, CompressionTaskChipTone::success}}));
    EXPECT_EQ(s.activityEntries, (QList<CompressionTaskLogEntry>{{"Start", CompressionTaskLogCategory::plan, true}}));
    EXPECT_EQ(s.sectionTitles, CompressionTaskSectionTitles{});
    EXPECT_EQ(s.targetDirectoryPaths, QStringList{"/out"});

    // An empty list, or one holding a non-object, keeps the rows.
    tasks->updateFileTask(id, {{"batchItems", QVariantList{}}});
    tasks->updateFileTask(id, {{"batchItems", QVariantList{QVariantMap{{"fileName", "b.png"}}, "c.png"}}});
    EXPECT_EQ(tasks->fileTaskSession(id)->batchItems.size(), 1);
    EXPECT_EQ(events.last()->batchItems[0].sourceFileName, "a.png");
    tasks->updateFileTask(id, {{"batchItems", QVariantList{QVariantMap{{"fileName", "b.png"}, {"status", "failed"}}}}});
    EXPECT_EQ(events.last()->batchItems,
              (QList<CompressionBatchItem>{{"b.png", std::nullopt, CompressionBatchItemStatus::failed}}));
}

TEST_F(PluginFileTasksTest, TasksOfOneInvocationShareItsInteraction)
{
    const QUuid interaction = QUuid::createUuid();
    auto tasks = api(interaction);
    tasks->beginFileTask({});
    tasks->beginFileTask({{"sessionID", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
    tasks->beginFileTask({{"interactionID", "not-a-uuid"}});
    ASSERT_EQ(events.size(), 3);
    for (const auto& e : events) EXPECT_EQ(e->interactionID, interaction);
    const QUuid own = QUuid::createUuid();
    tasks->beginFileTask({{"interactionID", own.toString(QUuid::WithoutBraces)}});
    EXPECT_EQ(events.last()->interactionID, own);
    // Another invocation's object knows nothing of these tasks.
    const QString id = tasks->beginFileTask({{"sessionID", "mine"}});
    api(interaction)->updateFileTask(id, {{"progress", 0.5}});
    EXPECT_EQ(events.size(), 5);
}

}  // namespace
