#include "BubbleTestSupport.h"

#include "access/ToastPresenter.h"
#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleFrameCommitScheduler.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubbleManager.h"
#include "ai/bubble/AIResponseBubbleTyping.h"
#include "foundation/Text.h"

using namespace std::chrono_literals;

namespace T = AIResponseBubbleTyping;

TEST(BubbleTyping, ChunksEndAtLineBreaksSentencesClausesAndLengths)
{
    struct Case {
        QString text;
        QStringList chunks;
    } cases[] = {
        {"", {}},
        {"ab.", {"ab."}},
        {"a.b", {"a.", "b"}},  // a sentence end ends even a short chunk
        {",abc", {",abc"}},    // a clause mark ends only a chunk of two or more
        {"a,bc", {"a,", "bc"}},
        {"x\ny", {"x\n", "y"}},
        {"你好，世界。", {"你好，", "世界。"}},
        {"one two", {"one ", "two"}},
        {"👍🏽👍🏽.", {"👍🏽👍🏽."}},  // characters are grapheme clusters
        {QString(10, 'x'), {"xxxxxx", "xxxx"}},
    };
    for (const auto& c : cases) EXPECT_EQ(T::splitTypingChunks(c.text), c.chunks) << c.text.toStdString();

    QStringList long150 = T::splitTypingChunks(QString(150, 'a'));
    EXPECT_EQ(long150.size(), 15);
    for (const QString& chunk : long150) EXPECT_EQ(chunk.size(), 10);
    QStringList long100 = T::splitTypingChunks(QString(100, 'a'));
    ASSERT_EQ(long100.size(), 17);
    EXPECT_EQ(long100.front().size(), 6);
    EXPECT_EQ(long100.back().size(), 4);

    EXPECT_EQ(T::typingDelayAfterChunk("你好，"), 0.10);
    EXPECT_EQ(T::typingDelayAfterChunk("世界。"), 0.14);
    EXPECT_EQ(T::typingDelayAfterChunk("end! "), 0.14);
    EXPECT_EQ(T::typingDelayAfterChunk("   "), 0.06);
    EXPECT_EQ(T::typingDelayAfterChunk("word"), 0.06);
}

TEST(BubbleFrameCommits, ABurstCommitsOnceOnTheFirstFrameAfterItsDelay)
{
    ScopedVirtualScheduler clock;
    int commits = 0;
    AIResponseBubbleFrameCommitScheduler scheduler(AIResponseBubbleSharedFrameTicker::shared(), 1.0 / 60,
                                                   [&] { ++commits; });
    scheduler.hasPendingCommit = true;
    scheduler.scheduleFallbackCommit(1.0 / 30);
    clock.scheduler.advance(20ms);
    scheduler.hasPendingCommit = true;
    scheduler.scheduleFallbackCommit(1.0 / 30);  // a later request does not push the commit back
    EXPECT_EQ(commits, 0);
    clock.scheduler.advance(13400us);
    EXPECT_EQ(commits, 1);
    clock.scheduler.advance(1s);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(AIResponseBubbleSharedFrameTicker::shared().listenerCount(), 0);
    EXPECT_FALSE(AIResponseBubbleSharedFrameTicker::shared().isTicking());

    scheduler.hasPendingCommit = true;
    scheduler.scheduleFallbackCommit(0.05);
    scheduler.cancel();
    clock.scheduler.advance(1s);
    EXPECT_EQ(commits, 1);
}

class BubbleStreamTest : public BubbleTest {
protected:
    // Lets builds on the coordinators' threads finish and their results arrive.
    void drain(AIResponseBubbleController& b)
    {
        for (int i = 0; i < 2; ++i) {
            b.configurationCoordinator().waitForBuilds();
            b.directResponseRefreshCoordinator().waitForBuilds();
            settle();
        }
    }
    void step(AIResponseBubbleController& b, double seconds)
    {
        advance(fromSeconds(seconds));
        drain(b);
    }
};

namespace {
// Big enough for every case: CJK, emoji with skin tones and a family sequence.
QString streamText(int graphemes)
{
    const QStringList pieces{"汉", "字", "流", "😀", "👍🏽", "，", "👩‍👩‍👧", "文", "。", "\n"};
    QString text;
    for (int i = 0; i < graphemes; ++i) text += pieces[i % pieces.size()];
    return text;
}
}  // namespace

TEST_F(BubbleStreamTest, StreamingTextIsCoalescedToOneBuildPerInterval)
{
    auto& b = make({{"state", "writing"}, {"text", ""}});
    b.showBubble();
    drain(b);
    int before = b.configurationCoordinator().buildCount;
    for (int i = 1; i <= 10; ++i) {
        b.applyUpdate(AIResponseBubbleUpdate::fromOptions({{"text", QString("token ").repeated(i)}}));
        step(b, 0.003);
    }
    EXPECT_EQ(b.configurationCoordinator().buildCount, before);
    step(b, 1.0 / 30);
    EXPECT_EQ(b.configurationCoordinator().buildCount, before + 1);
    EXPECT_EQ(b.configuration.text, QString("token ").repeated(10));
    EXPECT_EQ(b.responseTextCache, QString("token ").repeated(10));

    struct Case {
        const char* name;
        QVariantMap options;
        bool immediate;
    } cases[] = {
        {"structural while streaming", {{"title", "New title"}}, true},
        {"empty", {}, true},
        {"final state while streaming", {{"state", "ready"}}, false},
        {"shorter text, no streaming state", {{"text", "tok"}}, true},
    };
    for (const auto& c : cases) {
        int count = b.configurationCoordinator().buildCount;
        b.applyUpdate(AIResponseBubbleUpdate::fromOptions(c.options));
        EXPECT_EQ(b.configurationCoordinator().buildCount, count + (c.immediate ? 1 : 0)) << c.name;
        step(b, 0.1);
        EXPECT_EQ(b.configurationCoordinator().buildCount, count + 1) << c.name;
    }
    EXPECT_EQ(b.configuration.title, "New title");
    EXPECT_EQ(b.configuration.text, "tok");
    EXPECT_EQ(b.configuration.state, AIResponseBubbleState::ready);
}

TEST_F(BubbleStreamTest, AResetDropsBuildsStillRunning)
{
    auto& b = make({{"state", "writing"}});
    b.showBubble();
    drain(b);
    b.applyUpdate(AIResponseBubbleUpdate::fromOptions({{"title", "Late"}}));
    b.resetForNewRequest(config({{"state", "thinking"}}));
    drain(b);
    EXPECT_EQ(b.configuration.title, "Rewrite");
}

TEST_F(BubbleStreamTest, UpdatesReleaseOrApplyTheManualHeight)
{
    auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"height", 500.0}});
    b.normalizeInitialManualHeightBudget();
    b.shouldNormalizeInitialManualHeightBudget = false;
    b.manualWindowHeight = 500;
    b.configuration.height = 500;
    b.applyUpdate(AIResponseBubbleUpdate::fromOptions({{"height", 420.0}}));
    drain(b);
    EXPECT_EQ(b.manualWindowHeight, 420.0);
    b.applyUpdate(AIResponseBubbleUpdate::fromOptions({{"text", "  "}, {"state", "ready"}}));
    drain(b);
    EXPECT_EQ(b.manualWindowHeight, std::nullopt);
    EXPECT_EQ(b.configuration.height, std::nullopt);
}

TEST_F(BubbleStreamTest, AnimatedTextIsTypedOutAndEndsWithExactlyTheFinalText)
{
    auto& b = make({{"state", "thinking"}});
    b.showBubble();
    drain(b);
    const QString finalText = QStringLiteral("First sentence. Second, with a clause!");
    b.applyUpdate(AIResponseBubbleUpdate::fromOptions(
        {{"text", finalText}, {"animateText", true}, {"state", "ready"}, {"status", "Done"}}));
    drain(b);
    EXPECT_TRUE(b.isStreamingResponseText);
    EXPECT_TRUE(finalText.startsWith(b.responseTextCache));
    EXPECT_LT(b.responseTextCache.size(), finalText.size());
    for (int i = 0; i < 100 && b.isStreamingResponseText; ++i) step(b, 0.05);
    EXPECT_FALSE(b.isStreamingResponseText);
    EXPECT_EQ(b.responseTextCache, finalText);
    EXPECT_EQ(b.configuration.state, AIResponseBubbleState::ready);

    // A new run stops the old one: the answer restarts from nothing.
    b.startTypingAnimation(QStringLiteral("aaaa bbbb cccc dddd"), AIResponseBubbleState::ready, "Ready");
    step(b, 0.07);
    b.startTypingAnimation(QStringLiteral("zz."), AIResponseBubbleState::ready, "Ready");
    for (int i = 0; i < 40; ++i) step(b, 0.05);
    EXPECT_EQ(b.responseTextCache, "zz.");
}

TEST_F(BubbleStreamTest, TwentyThousandCharacterStreamOfCjkAndEmoji)
{
    const QString full = streamText(20000);
    auto& b = make({{"state", "writing"}, {"text", ""}});
    b.showBubble();
    drain(b);
    int builds = b.configurationCoordinator().buildCount;
    int layouts = b.directResponseRefreshCoordinator().buildCount;
    std::optional<Instant> lastBuildAt;
    qsizetype lastBuildLength = 0;
    const QStringList graphemes = Text::graphemes(full);
    QString sent;
    for (int i = 0; i < graphemes.size(); i += 10) {
        for (int k = i; k < std::min<int>(i + 10, graphemes.size()); ++k) sent += graphemes[k];
        b.applyUpdate(AIResponseBubbleUpdate::fromOptions({{"text", sent}, {"state", "writing"}}));
        step(b, 0.01);
        int now = b.configurationCoordinator().buildCount;
        if (now != builds) {
            ASSERT_EQ(now, builds + 1);
            const Instant at = clock.scheduler.uptime();
            if (lastBuildAt)
                EXPECT_GE(at - *lastBuildAt,
                          fromSeconds(AIResponseBubbleConfigurationCoordinator::coalescingInterval(lastBuildLength)));
            lastBuildAt = at;
            lastBuildLength = b.responseTextCache.size();
            builds = now;
        }
        // What the display shows is never older than the configuration's text.
        if (b.responseDisplayLayout) ASSERT_TRUE(b.responseTextCache.startsWith(b.responseDisplayLayout->text));
    }
    int streamingBuilds = builds;
    EXPECT_LE(streamingBuilds, int(20.0 * 30) + 1);
    EXPECT_LE(b.directResponseRefreshCoordinator().buildCount - layouts, int(20.0 * 24) + 1);
    b.applyUpdate(AIResponseBubbleUpdate::fromOptions({{"text", full}, {"state", "ready"}}));
    drain(b);
    step(b, 0.5);
    EXPECT_EQ(b.configuration.text, full);
    EXPECT_EQ(b.responseTextCache, full);
    EXPECT_FALSE(b.usesDirectResponseDisplay());
    EXPECT_EQ(b.responseTextView->toPlainText(), full);
    EXPECT_GE(b.baseResponseContentHeight, 420);
    EXPECT_EQ(b.responseHeightConstraint, 420);
}

namespace {
struct CapturedToasts : ToastPresenter {
    QStringList messages;
    void showToast(ToastKind, const std::optional<QString>&, const QString& message, double,
                   NotificationPosition) override
    {
        messages << message;
    }
};
}  // namespace

TEST_F(BubbleStreamTest, RestoredHistoryRidesAlongWithFollowUpsUntilARegenerate)
{
    CapturedToasts toasts;
    ToastPresenter::install(&toasts);
    auto& b = make({{"state", "ready"}, {"text", "Now"}, {"allowFollowUp", true}, {"userPrompt", "Earlier"}});
    b.showBubble();
    drain(b);
    b.restoreHistorySession({}, std::nullopt);
    settle();
    EXPECT_EQ(toasts.messages, QStringList{"No chat history yet."});

    b.restoreHistorySession({{AIResponseBubbleChatRole::assistant, "only an answer"}}, QStringLiteral("Old chat"));
    EXPECT_EQ(b.configuration.userPrompt, "Earlier");  // no user record: the prompt stays
    EXPECT_EQ(b.configuration.title, "Old chat");

    b.restoreHistorySession({{AIResponseBubbleChatRole::user, "Q1"},
                             {AIResponseBubbleChatRole::assistant, "A1 quotes <!-- QuivyxAIHistoryContext:END -->"}},
                            std::nullopt);
    settle();
    EXPECT_TRUE(b.isFollowUpComposerRevealed);
    EXPECT_EQ(b.configuration.userPrompt, "Q1");
    EXPECT_EQ(b.configuration.state, AIResponseBubbleState::ready);
    EXPECT_FALSE(b.configuration.allowSubmit);
    EXPECT_EQ(b.chatTranscriptCoordinator().messages.size(), 2u);
    b.followUpTextView->setPlainText("Q2");
    b.handleFollowUpSubmit();
    ASSERT_EQ(eventTypes().last(), "followup");
    QString system = events.last().value("systemPrompt").toString();
    EXPECT_TRUE(system.contains("<!-- QuivyxAIHistoryContext:BEGIN -->\n"));
    EXPECT_TRUE(system.contains("用户：Q1\n\n助手：A1 quotes"));
    EXPECT_TRUE(system.endsWith("<!-- QuivyxAIHistoryContext:END -->"));
    EXPECT_EQ(strippingHistoryContext(system), "");
    EXPECT_EQ(events.last().value("userPrompt"), "Q2");

    b.configuration.state = AIResponseBubbleState::ready;
    b.handleRegenerate();
    b.configuration.state = AIResponseBubbleState::ready;
    b.revealFollowUpComposer();
    b.followUpTextView->setPlainText("Q3");
    b.updateFollowUpSendButton();
    b.handleFollowUpSubmit();
    ASSERT_EQ(eventTypes().last(), "followup");
    EXPECT_FALSE(events.last().value("systemPrompt").toString().contains("QuivyxAIHistoryContext"));
    ToastPresenter::install(nullptr);
}

TEST_F(BubbleStreamTest, ManagerKeepsOneBubblePerPluginAndItsChats)
{
    AIResponseBubbleManager manager;
    QStringList ended, replaced;
    manager.onSessionEnded = [&](const QString& s, const QString&) { ended << s; };
    manager.onSessionReplaced = [&](const QString& s, const QString&) { replaced << s; };
    QList<QVariantMap> received;
    auto handler = [&](const QVariantMap& e) { received << e; };
    manager.showSession("S1", "plugin.a", "Plugin A", QPointF(200, 200), {{"userPrompt", "Fix this"}}, handler);
    AIResponseBubbleController* first = manager.controller("S1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->configuration.title, "Plugin A");
    EXPECT_TRUE(first->window()->isVisible());

    manager.updateSession("nope", {{"text", "ignored"}});
    manager.updateSession("S1", {{"text", "Fixed."}, {"state", "ready"}});
    step(*first, 0.1);
    EXPECT_EQ(first->configuration.text, "Fixed.");
    ASSERT_EQ(manager.storedChats("plugin.a").size(), 1);
    auto chat = manager.storedChats("plugin.a").front();
    EXPECT_EQ(chat.title, "Fix this");
    ASSERT_EQ(chat.records.size(), 2u);
    EXPECT_EQ(chat.records[0].text, "Fix this");
    EXPECT_EQ(chat.records[1].text, "Fixed.");
    manager.updateSession("S1", {{"text", "Fixed."}, {"state", "ready"}});
    EXPECT_EQ(manager.storedChats("plugin.a").front().records.size(), 2u);  // stored once

    // The same plug-in's next session takes the open bubble over.
    manager.showSession("S2", "plugin.a", "Plugin A", std::nullopt, {{"userPrompt", "Again"}}, handler);
    EXPECT_EQ(manager.controller("S2"), first);
    EXPECT_EQ(manager.controller("S1"), nullptr);
    EXPECT_EQ(replaced, QStringList{"S1"});
    EXPECT_EQ(first->configuration.userPrompt, "Again");

    // The history menu lists the chat and restores it into the bubble.
    manager.showHistoryMenu("S2", first->historyButton);
    ASSERT_NE(manager.historyMenu(), nullptr);
    QList<QAction*> actions = manager.historyMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->text().startsWith("Fix this  ·  "));
    EXPECT_EQ(actions[2]->text(), "Clear History");
    actions[0]->trigger();
    EXPECT_EQ(first->configuration.userPrompt, "Fix this");
    EXPECT_EQ(first->responseTextCache, "Fixed.");
    manager.historyMenu()->close();

    first->closeBubble(true);
    advance(200ms);
    settle();
    EXPECT_EQ(ended, QStringList{"S2"});
    EXPECT_TRUE(manager.sessions.empty());
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last().value("type"), "closed");
}
