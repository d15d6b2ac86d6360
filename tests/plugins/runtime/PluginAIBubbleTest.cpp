#include <gtest/gtest.h>

#include "foundation/Scheduler.h"
#include "plugins/runtime/PluginAIServices.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

using namespace std::chrono_literals;

namespace {

// Records what reaches the bubble manager, on the main thread.
class RecordingBubbles : public PluginAIResponseBubbles {
public:
    RecordingBubbles() { install(this); }
    ~RecordingBubbles() override { install(nullptr); }

    void showSession(const QString& sessionIdentifier, const QString& pluginIdentifier, const QString& pluginName,
                     const std::optional<QPointF>& anchor, const QVariantMap& options, EventHandler handler) override
    {
        std::lock_guard lock(mutex);
        calls << "show " + pluginIdentifier + " " + pluginName;
        shownOptions = options;
        shownAnchor = anchor;
        handlers.insert(sessionIdentifier, std::move(handler));
    }
    void updateSession(const QString& sessionIdentifier, const QVariantMap& options) override
    {
        std::lock_guard lock(mutex);
        calls << "update " + options.value("state").toString() + " " + options.value("text").toString();
        updates.append(options);
        Q_UNUSED(sessionIdentifier);
    }
    void closeSession(const QString& sessionIdentifier) override
    {
        std::lock_guard lock(mutex);
        calls << "close " + sessionIdentifier;
    }
    QStringList take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }

    std::mutex mutex;
    QStringList calls;
    QVariantMap shownOptions;
    std::optional<QPointF> shownAnchor;
    QList<QVariantMap> updates;
    QHash<QString, EventHandler> handlers;
};

class PluginAIBubbleTest : public ::testing::Test {
protected:
    std::shared_ptr<PluginAPI> makeAPI(QList<PluginPermission> permissions, std::optional<QString> name = {},
                                       std::optional<ActionContext> context = {})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = "com.example.bubble";
        plugin->permissions = std::move(permissions);
        plugin->name = std::move(name);
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, std::move(context), {}, {}});
    }
    QVariantMap streaming(const QString& text) { return {{"state", "writing"}, {"text", text}}; }

    QCoreApplication& app = runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    ScopedVirtualScheduler clock;
    RecordingBubbles bubbles;
};

TEST_F(PluginAIBubbleTest, ShowNeedsTheUIPermissionAndRegistersTheSession)
{
    auto denied = makeAPI({});
    EXPECT_EQ(denied->showAIResponseBubble({}, 0), "");
    clock.scheduler.runDue();
    EXPECT_TRUE(bubbles.take().isEmpty());
    EXPECT_FALSE(PluginAPI::hasNativeInteractiveSessions("com.example.bubble"));

    ActionContext context;
    context.selectedText = "  the selection ";
    context.screenPosition = QPointF(40, 50);
    auto api = makeAPI({PluginPermission::ui}, std::nullopt, context);
    const QString id = api->showAIResponseBubble({{"title", "T"}}, 0);
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch());
    EXPECT_TRUE(PluginAPI::hasNativeInteractiveSessions("com.example.bubble"));
    EXPECT_TRUE(bubbles.take().isEmpty());  // only on the main queue
    clock.scheduler.runDue();
    EXPECT_EQ(bubbles.take(), QStringList{"show com.example.bubble Quivyx AI"});
    EXPECT_EQ(bubbles.shownOptions.value("userPrompt"), "the selection");
    EXPECT_EQ(bubbles.shownOptions.value("sourceText"), "the selection");
    EXPECT_EQ(bubbles.shownAnchor, QPointF(40, 50));
    PluginAPI::unregisterNativeInteractiveSession("aiBubble", id, "com.example.bubble");

    auto named = makeAPI({PluginPermission::ui}, QString("Translator"));
    named->showAIResponseBubble({}, 0);
    clock.scheduler.runDue();
    EXPECT_EQ(bubbles.take(), QStringList{"show com.example.bubble Translator"});
}

TEST_F(PluginAIBubbleTest, StreamingUpdatesApplyOnlyTheLatestOncePerDelay)
{
    auto api = makeAPI({PluginPermission::ui});
    const QString id = api->showAIResponseBubble({}, 0);
    clock.scheduler.runDue();
    bubbles.take();
    for (int i = 1; i <= 10; ++i) {
        api->updateAIResponseBubble(id, streaming(QString::number(i)));
        clock.scheduler.advance(1ms);
    }
    // Counted from the first update of the burst, not pushed back by the later ones.
    clock.scheduler.advance(fromSeconds(1.0 / 30.0 - 0.0105));
    EXPECT_TRUE(bubbles.take().isEmpty());
    clock.scheduler.advance(1ms);
    EXPECT_EQ(bubbles.take(), QStringList{"update writing 10"});
    clock.scheduler.advance(1s);
    EXPECT_TRUE(bubbles.take().isEmpty());
}

TEST_F(PluginAIBubbleTest, FinalUpdatesDropWhatStreamingLeftPending)
{
    auto api = makeAPI({PluginPermission::ui});
    const QString id = api->showAIResponseBubble({}, 0);
    clock.scheduler.runDue();
    bubbles.take();

    api->updateAIResponseBubble(id, streaming("partial"));
    api->updateAIResponseBubble(id, {{"state", "ready"}, {"text", "done"}});
    clock.scheduler.advance(1s);
    EXPECT_EQ(bubbles.take(), QStringList{"update ready done"});

    api->updateAIResponseBubble(id, streaming("again"));
    api->failAIResponseBubble(id, "The provider refused.");
    clock.scheduler.advance(1s);
    EXPECT_EQ(bubbles.take(), QStringList{"update failed The provider refused."});
    EXPECT_EQ(bubbles.updates.last().value("allowSubmit"), false);
    EXPECT_EQ(bubbles.updates.last().value("status"), "Failed");

    api->updateAIResponseBubble(id, streaming("late"));
    api->closeAIResponseBubble(id);
    clock.scheduler.advance(1s);
    EXPECT_EQ(bubbles.take(), QStringList{"close " + id});
}

TEST_F(PluginAIBubbleTest, LongerTextsWaitLonger)
{
    struct Case {
        QVariant text;
        double delay;
    };
    const Case cases[] = {
        {QVariant(), 1.0 / 30.0},         {QString(1999, 'a'), 1.0 / 30.0},
        {QString(2000, 'a'), 0.05},       {QString(7999, 'a'), 0.05},
        {QString(8000, 'a'), 1.0 / 12.0}, {QString(19999, 'a'), 1.0 / 12.0},
        {QString(20000, 'a'), 0.125},     {42, 1.0 / 30.0},
    };
    for (const Case& c : cases) {
        QVariantMap options;
        if (c.text.isValid()) options.insert("text", c.text);
        EXPECT_DOUBLE_EQ(PluginAPI::bubbleCommitDelay(options), c.delay) << c.text.toString().size();
    }
    // The longest delay holds a long text back for its whole time.
    auto api = makeAPI({PluginPermission::ui});
    const QString id = api->showAIResponseBubble({}, 0);
    clock.scheduler.runDue();
    bubbles.take();
    api->updateAIResponseBubble(id, streaming(QString(20000, 'b')));
    clock.scheduler.advance(120ms);
    EXPECT_TRUE(bubbles.take().isEmpty());
    clock.scheduler.advance(10ms);
    EXPECT_EQ(bubbles.take().size(), 1);
}

TEST_F(PluginAIBubbleTest, ObjectGoneClosesItsBubblesAndDropsPendingUpdates)
{
    auto api = makeAPI({PluginPermission::ui});
    const QString id = api->showAIResponseBubble({}, 0);
    clock.scheduler.runDue();
    api->updateAIResponseBubble(id, streaming("pending"));
    clock.scheduler.runDue();
    bubbles.take();
    api.reset();
    clock.scheduler.advance(1s);
    EXPECT_EQ(bubbles.take(), QStringList{"close " + id});
    PluginAPI::unregisterNativeInteractiveSession("aiBubble", id, "com.example.bubble");
}

TEST(PluginAIBubbleDefault, WithoutABubbleManagerTheSessionEndsAtOnce)
{
    runtimeTestApp();
    ScopedVirtualScheduler clock;
    auto plugin = std::make_shared<PluginRuntimePlugin>();
    plugin->identifier = "com.example.nobubble";
    plugin->permissions = {PluginPermission::ui};
    auto api = std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, std::nullopt, {}, {}});
    EXPECT_FALSE(api->showAIResponseBubble({}, 0).isEmpty());
    EXPECT_TRUE(PluginAPI::hasNativeInteractiveSessions("com.example.nobubble"));
    clock.scheduler.runDue();
    EXPECT_FALSE(PluginAPI::hasNativeInteractiveSessions("com.example.nobubble"));
}

TEST(PluginAIBubbleScript, EventsReachTheScriptsHandler)
{
    runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    RecordingBubbles bubbles;
    RuntimeTestPackage package;
    PluginScriptHost host(package.plugin("com.example.bubblescript",
                                         "function performAction() {\n"
                                         "  var id = quivyx.showAIResponseBubble({ title: 'T' }, function (e) {\n"
                                         "    quivyx.setConfig('out', id + ' ' + e.type + ' ' + e.mode);\n"
                                         "  });\n"
                                         "}",
                                         {PluginPermission::ui}, {{"out", false, {}}}));
    host.loadEntryScript();
    performAndWait(host);
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(bubbles.mutex);
        return bubbles.handlers.size() == 1;
    }));
    QString id;
    {
        std::lock_guard lock(bubbles.mutex);
        id = bubbles.handlers.keys().first();
        bubbles.handlers.value(id)({{"type", "configChanged"}, {"mode", "chat"}});
    }
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard lock(environment.mutex);
        return environment.values.value("com.example.bubblescript/out") == id + " configChanged chat";
    }));
    PluginAPI::unregisterNativeInteractiveSession("aiBubble", id, "com.example.bubblescript");
}

}  // namespace
