#include "BubbleTestSupport.h"

#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubblePaddedTextField.h"
#include "ai/bubble/AIResponseBubblePalette.h"
#include "ai/bubble/AIResponseBubbleStatusBadgeView.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ui/CustomSegmentedControl.h"
#include "ui/FifoOpenProbe.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

using namespace std::chrono_literals;

namespace {
const QString kAnswer =
    QStringLiteral("Here is a tighter version:\n\nThe release ships on Friday. `make dist` builds the archive; "
                   "details at https://example.com/notes.\n> Quoted: keep it short.");

struct GalleryCase {
    const char* name;
    QVariantMap options;
    std::function<void(AIResponseBubbleController&)> after;
};
}  // namespace

TEST_F(BubbleTest, EveryModeInLightAndDarkGrabsToPicture)
{
    std::vector<GalleryCase> cases = {
        {"thinking", {{"state", "thinking"}}, {}},
        {"ready", {{"state", "ready"}, {"status", "Ready"}, {"text", kAnswer}}, {}},
        {"system-prompt",
         {{"state", "ready"},
          {"text", kAnswer},
          {"promptVisible", true},
          {"systemPrompt", "You are a careful editor."}},
         {}},
        {"streaming", {{"state", "writing"}, {"text", kAnswer.left(60)}}, {}},
        {"failed", {{"state", "failed"}, {"status", "Failed"}, {"text", "The provider refused the request."}}, {}},
        {"follow-up",
         {{"state", "ready"}, {"text", kAnswer}, {"allowFollowUp", true}, {"userPrompt", "Shorten this"}},
         [](AIResponseBubbleController& b) { b.revealFollowUpComposer(); }},
        {"poster",
         {{"state", "ready"}, {"text", kAnswer}, {"posterMode", true}, {"userPrompt", "Shorten this paragraph"}},
         {}},
    };
    for (bool dark : {false, true}) {
        AppearanceManager::setApplicationAppearance(dark ? Appearance::darkAqua() : Appearance::aqua());
        for (const auto& c : cases) {
            auto& b = make(c.options);
            b.showBubble();
            settle();
            if (c.after) c.after(b);
            advance(200ms);
            QString path = grab(b.window(), QStringLiteral("%1-%2").arg(c.name, dark ? "dark" : "light"));
            QImage image(path);
            ASSERT_FALSE(image.isNull()) << c.name;
            EXPECT_GE(image.width(), 380) << c.name;
            EXPECT_GE(image.height(), 116) << c.name;
            b.closeBubble(false);
            advance(200ms);
        }
    }
}

TEST_F(BubbleTest, ClosingHappensOnceAndFinishesAfterTheFade)
{
    auto& b = make({{"state", "ready"}, {"text", "Answer"}});
    b.showBubble();
    settle();
    ASSERT_TRUE(b.window()->isVisible());
    b.closeBubble(true);
    b.closeBubble(true);
    advance(170ms);
    EXPECT_EQ(didCloseCount, 0);  // still fading out
    EXPECT_TRUE(b.window()->isVisible());
    advance(20ms);
    EXPECT_EQ(didCloseCount, 1);
    EXPECT_EQ(eventTypes(), QStringList{"closed"});
    EXPECT_FALSE(b.window()->isVisible());
    b.closeBubble(true);
    advance(1s);
    EXPECT_EQ(didCloseCount, 1);

    // Never shown: no fade, the callbacks run at once; without notice no "closed" event.
    events.clear();
    didCloseCount = 0;
    auto& hidden = make({{"state", "ready"}, {"text", "Answer"}});
    hidden.closeBubble(false);
    EXPECT_EQ(didCloseCount, 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(BubbleTest, OutsideClicksCloseOnlyAnUnpinnedBubble)
{
    auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"pinned", true}});
    b.showBubble();
    settle();
    platform.inputMonitor().mouseDown(QPointF(5, 5));
    settle();
    EXPECT_EQ(didCloseCount, 0);

    b.togglePin();  // unpinned now, and remembered for the next bubble
    EXPECT_FALSE(AIResponseBubbleConfiguration::storedPinnedPreference());
    QRectF frame = b.windowFrame();
    platform.inputMonitor().mouseDown(frame.center());  // inside the bubble
    settle();
    EXPECT_EQ(didCloseCount, 0);
    platform.inputMonitor().mouseDown(QPointF(frame.right() + 40, frame.center().y()));
    advance(200ms);
    EXPECT_EQ(didCloseCount, 1);
    EXPECT_EQ(eventTypes(), QStringList{"closed"});
    AIResponseBubbleConfiguration::storePinnedPreference(true);
}

TEST_F(BubbleTest, EscapeLeavesPosterModeAndRestoresThePromptVisibilities)
{
    struct Case {
        QString systemPrompt;
        bool promptVisibleBefore;
        bool promptVisibleInPoster;
    } cases[] = {
        {"", false, false},          // a blank prompt keeps the visibility
        {"Be terse.", false, true},  // a prompt turns it on for the poster
        {"Be terse.", true, true},
    };
    for (const auto& c : cases) {
        auto& b = make({{"state", "ready"},
                        {"text", "Answer"},
                        {"systemPrompt", c.systemPrompt},
                        {"promptVisible", c.promptVisibleBefore},
                        {"userPrompt", "Shorten"}});
        b.showBubble();
        settle();
        b.configuration.posterMode = true;
        b.applyConfiguration(false);
        EXPECT_EQ(b.configuration.promptVisible, c.promptVisibleInPoster) << c.systemPrompt.toStdString();
        EXPECT_TRUE(b.configuration.userPromptVisible);
        EXPECT_TRUE(b.posterFooterSection->isVisibleTo(b.window()));
        EXPECT_FALSE(b.toolbarSection->isVisibleTo(b.window()));

        EXPECT_FALSE(b.handleKeyDown(0));  // any other key goes on untouched
        EXPECT_TRUE(b.handleKeyDown(53));
        EXPECT_FALSE(b.configuration.posterMode);
        EXPECT_EQ(b.configuration.promptVisible, c.promptVisibleBefore);
        EXPECT_FALSE(b.configuration.userPromptVisible);
        EXPECT_TRUE(b.toolbarSection->isVisibleTo(b.window()));
        EXPECT_FALSE(b.handleKeyDown(53));  // nothing left to leave
        b.closeBubble(false);
    }
}

TEST_F(BubbleTest, ColumnWidthToolbarAndModeSwitch)
{
    for (auto [width, column] : {std::pair{436.0, 400}, std::pair{200.0, 200}, std::pair{380.0, 344}}) {
        AIResponseBubbleConfiguration c = config({{"state", "ready"}, {"text", "Answer"}});
        c.width = width;
        AIResponseBubbleController b(c, QPointF(300, 300));
        b.showBubble();
        settle();
        EXPECT_EQ(b.mainContentColumn->width(), column) << width;
        EXPECT_EQ(b.toolbarSection->height(), 51);
        EXPECT_EQ(b.toolbarSection->geometry().bottom() + 1, b.mainContentColumn->height());
        b.closeBubble(false);
    }
    auto& b = make({{"state", "ready"}, {"text", "Answer"}});
    b.showBubble();
    settle();
    b.modeSwitch->activateSegment(1);
    EXPECT_EQ(b.configuration.mode, AIResponseBubbleMode::append);
    ASSERT_EQ(eventTypes(), QStringList{"configChanged"});
    EXPECT_EQ(events[0].value("mode"), "append");
    b.modeSwitch->activateSegment(0);
    EXPECT_EQ(b.configuration.mode, AIResponseBubbleMode::replace);
    EXPECT_EQ(events.size(), 2);
    // A configuration that sets the mode moves the switch without telling the plug-in.
    b.configuration.mode = AIResponseBubbleMode::append;
    b.applyConfiguration(false);
    EXPECT_EQ(b.modeSwitch->selectedSegment(), 1);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(BubbleTest, SubmitFollowsTheAnswerAndItsState)
{
    struct Case {
        QVariantMap options;
        bool enabled;
    } cases[] = {
        {{{"state", "ready"}, {"text", "Answer"}}, true},
        {{{"state", "ready"}, {"text", "  \n"}}, false},
        {{{"state", "ready"}, {"text", "Answer"}, {"allowSubmit", false}}, false},
        {{{"state", "applied"}, {"text", "Answer"}, {"allowSubmit", false}}, true},
        {{{"state", "failed"}, {"text", "Answer"}}, false},
    };
    for (const auto& c : cases) {
        auto& b = make(c.options);
        EXPECT_EQ(b.submitButton->isEnabled(), c.enabled) << c.options.value("text").toString().toStdString();
        EXPECT_EQ(b.submitButton->alphaValue, c.enabled ? 1.0 : 0.48);
    }
    auto& b = make({{"state", "ready"}, {"text", "Answer"}});
    b.showBubble();
    settle();
    b.handleSubmit();
    ASSERT_EQ(eventTypes(), QStringList{"submit"});
    EXPECT_EQ(events[0].value("text"), "Answer");
    // Clearing the editable answer withdraws the submit and poster buttons.
    b.responseTextView->setPlainText(QString());
    EXPECT_FALSE(b.responseTextHasVisibleContent);
    EXPECT_FALSE(b.submitButton->isEnabled());
    EXPECT_FALSE(b.posterShareButton->isEnabled());
}

TEST_F(BubbleTest, SystemPromptEditsTellThePluginOnlyWhenEditingEnds)
{
    const QString begin = QStringLiteral("<!-- QuivyxAIHistoryContext:BEGIN -->");
    const QString end = QStringLiteral("<!-- QuivyxAIHistoryContext:END -->");
    auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"promptVisible", true}});
    b.showBubble();
    settle();
    double before = b.systemPromptHeightConstraint;
    EXPECT_EQ(before, 34);
    b.systemPromptField->editor()->setFocus();
    b.systemPromptField->editor()->setPlainText(
        "  A long instruction that wraps over several lines of the field, and then some more words to wrap "
        "again and again " +
        begin + "old chat" + end + "  ");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_GT(b.systemPromptHeightConstraint, before);
    b.systemPromptField->editor()->clearFocus();
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(b.systemPromptField->editor(), &focusOut);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().value("type"), "configChanged");
    EXPECT_TRUE(events.last().value("systemPrompt").toString().endsWith("again and again"));
    EXPECT_FALSE(events.last().value("systemPrompt").toString().contains("QuivyxAIHistoryContext"));
}

TEST_F(BubbleTest, FollowUpComposerSendsOnReturnAndBreaksLinesOnShiftReturn)
{
    auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"allowFollowUp", true}, {"userPrompt", "Q"}});
    b.showBubble();
    settle();
    EXPECT_TRUE(b.followUpToggleButton->isVisibleTo(b.window()));
    b.revealFollowUpComposer();
    settle();
    EXPECT_TRUE(b.followUpSection->isVisibleTo(b.window()));
    EXPECT_EQ(b.followUpHeightConstraint, 36);  // empty composer
    EXPECT_FALSE(b.followUpSendButton->isEnabled());
    b.followUpTextView->setPlainText("   ");
    EXPECT_FALSE(b.followUpSendButton->isEnabled());
    b.followUpTextView->setPlainText("more");
    EXPECT_TRUE(b.followUpSendButton->isEnabled());
    b.followUpTextView->moveCursor(QTextCursor::End);
    QKeyEvent shiftReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(b.followUpTextView, &shiftReturn);
    EXPECT_EQ(b.followUpTextView->toPlainText(), "more\n");
    EXPECT_TRUE(events.isEmpty());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b.followUpTextView, &press);
    ASSERT_EQ(eventTypes().last(), "followup");
    EXPECT_EQ(events.last().value("followUpPrompt"), "more");
    EXPECT_EQ(events.last().value("previousUserPrompt"), "Q");
    EXPECT_EQ(b.followUpTextView->toPlainText(), "");
    EXPECT_EQ(b.configuration.state, AIResponseBubbleState::generating);
    EXPECT_FALSE(b.followUpSendButton->isEnabled());  // waiting for the answer
    // A long follow-up stops growing the composer at 96 and scrolls.
    b.configuration.state = AIResponseBubbleState::ready;
    b.followUpTextView->setPlainText(QString("line\n").repeated(20));
    EXPECT_EQ(b.followUpHeightConstraint, 96);
}

TEST_F(BubbleTest, ConfiguredHeightIsClampedAndReleasedWhenTheAnswerIsShorter)
{
    auto make2 = [this](QVariantMap options, std::optional<double> height) -> AIResponseBubbleController& {
        if (height) options.insert("height", *height);
        auto& b = make(options);
        b.showBubble();
        settle();
        return b;
    };
    const QVariantMap waiting{{"state", "thinking"}};
    EXPECT_EQ(make2(waiting, std::nullopt).manualWindowHeight, std::nullopt);
    // Below the natural height: the window keeps its natural height and the manual one is raised.
    auto& low = make2(waiting, 50.0);
    ASSERT_TRUE(low.manualWindowHeight.has_value());
    EXPECT_EQ(*low.manualWindowHeight, low.baseWindowHeightCache);
    EXPECT_GE(*low.manualWindowHeight, 116);
    EXPECT_EQ(low.window()->height(), int(low.baseWindowHeightCache));
    EXPECT_GE(*make2({{"state", "thinking"}, {"posterMode", true}}, 50.0).manualWindowHeight, 220);
    // Beyond the screen: cut to its visible height less 24, written back into the configuration.
    auto& high = make2(waiting, 100000.0);
    EXPECT_EQ(high.manualWindowHeight, high.maximumWindowHeight());
    EXPECT_EQ(high.configuration.height, high.maximumWindowHeight());
    EXPECT_EQ(high.window()->height(), int(high.maximumWindowHeight()));

    // Once the answer shows, a configured height 1 above the natural one stays; 1.5 above goes.
    const QVariantMap answered{{"state", "ready"}, {"text", "Answer"}};
    double natural = make2(answered, std::nullopt).baseWindowHeightCache;
    EXPECT_EQ(make2(answered, natural + 1).manualWindowHeight, natural + 1);
    EXPECT_EQ(make2(answered, natural + 1.5).manualWindowHeight, std::nullopt);
    EXPECT_EQ(bubble->window()->height(), int(natural));
}

TEST_F(BubbleTest, PlaceholderAnswerOpensTheFollowUpComposer)
{
    auto& b = make(
        {{"state", "writing"}, {"allowFollowUp", true}, {"text", AIResponseBubbleDefaults::followUpPlaceholder()}});
    EXPECT_TRUE(b.isFollowUpComposerRevealed);
    EXPECT_EQ(b.configuration.text, "");
    EXPECT_EQ(b.configuration.state, AIResponseBubbleState::ready);
    EXPECT_FALSE(b.configuration.promptVisible);
    EXPECT_FALSE(b.responseTextHasVisibleContent);
    b.showBubble();
    settle();
    EXPECT_TRUE(b.followUpSection->isVisibleTo(b.window()));
    EXPECT_TRUE(b.followUpTextView->hasFocus() || QApplication::focusWidget() == nullptr);
}

TEST_F(BubbleTest, ResetForANewRequestKeepsThePlaceAndDropsThePosterState)
{
    auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"posterMode", true}, {"userPrompt", "x"}});
    b.showBubble();
    settle();
    QPoint place = b.window()->pos();
    b.resetForNewRequest(config({{"state", "thinking"}, {"promptVisible", false}}));
    settle();
    EXPECT_EQ(b.window()->pos().x(), place.x());
    EXPECT_FALSE(b.isPosterModeApplied);
    EXPECT_FALSE(b.posterRestorePromptVisibility.has_value());
    EXPECT_FALSE(b.configuration.promptVisible);
    EXPECT_EQ(b.responseTextCache, "");
    EXPECT_TRUE(b.toolbarSection->isVisibleTo(b.window()));
}

TEST_F(BubbleTest, FinishedAnswersShowCodeLinksAndQuotes)
{
    const QString text = QStringLiteral("Run `make` then see https://example.com/a.\n> quoted line\nplain");
    auto& b = make({{"state", "ready"}, {"text", text}});
    QTextDocument* doc = b.responseTextView->document();
    auto formatAt = [doc](int position) {
        QTextCursor cursor(doc);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    EXPECT_TRUE(formatAt(text.indexOf("https")).fontUnderline());
    EXPECT_FALSE(formatAt(text.indexOf("https") - 2).fontUnderline());
    EXPECT_TRUE(formatAt(text.indexOf("quoted")).fontItalic());
    EXPECT_FALSE(formatAt(text.indexOf("plain")).fontItalic());
    EXPECT_TRUE(formatAt(text.indexOf("make")).font().fixedPitch() ||
                formatAt(text.indexOf("make")).background().style() != Qt::NoBrush);
    EXPECT_EQ(b.responseTextView->toPlainText(), text);
    EXPECT_EQ(b.configuration.text, text);  // formatting is no edit
}

TEST_F(BubbleTest, AShownBubbleFollowsAnAppearanceChange)
{
    const QColor light = AIResponseBubblePalette::primaryText(Appearance::aqua());
    const QColor dark = AIResponseBubblePalette::primaryText(Appearance::darkAqua());
    ASSERT_NE(light, dark);
    AppearanceManager::setApplicationAppearance(Appearance::aqua());
    // A poster stays light whatever the desktop does.
    for (const bool poster : {false, true}) {
        auto& b = make({{"state", "ready"}, {"text", "Answer"}, {"posterMode", poster}});
        b.showBubble();
        settle();
        const auto titleColor = [&b] { return b.titleLabel->palette().color(QPalette::WindowText); };
        EXPECT_EQ(titleColor(), light) << poster;
        // What the desktop portal's colour-scheme change does through the appearance applier.
        AppearanceManager::setApplicationAppearance(Appearance::darkAqua());
        settle();
        EXPECT_EQ(titleColor(), poster ? light : dark) << poster;
        AppearanceManager::setApplicationAppearance(Appearance::aqua());
        settle();
        EXPECT_EQ(titleColor(), light) << poster;
        b.closeBubble(false);
        advance(200ms);
    }
}

// Titles (the user's question), statuses (a plug-in's) and prompts are shown as they are: markup
// in them never makes a label open the file it names.
TEST_F(BubbleTest, LabelsShowMarkupAsText)
{
    QTemporaryDir dir;
    FifoOpenProbe probe(dir.path() + "/pipe");
    ASSERT_TRUE(probe.made());
    const QString markup = probe.markup();
    auto& b = make({{"state", "ready"},
                    {"title", markup},
                    {"status", markup},
                    {"userPrompt", markup},
                    {"text", "Answer"},
                    {"allowFollowUp", true}});
    b.showBubble();
    settle();
    b.revealFollowUpComposer();
    advance(200ms);
    grab(b.window(), "markup-as-text");
    EXPECT_EQ(b.titleLabel->text(), markup);
    EXPECT_EQ(b.statusBadgeView->label->text(), markup);
    for (const QLabel* label : b.window()->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->text());
    EXPECT_FALSE(probe.wasOpened());
    b.closeBubble(false);
    advance(200ms);
}
