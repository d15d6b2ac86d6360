#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include "access/ToastPresenter.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "platform/KeyCodes.h"
#include "shortcuts/ShortcutHelpButton.h"
#include "shortcuts/ShortcutHelpPopoverView.h"
#include "shortcuts/ShortcutHelpRowView.h"
#include "settings/ShortcutFlags.h"
#include "shortcuts/ShortcutRecorder.h"
#include "ui/KitButton.h"
#include "ui/WrappingLabel.h"

using namespace std::chrono_literals;

using namespace ShortcutFlags;

namespace {
using Codes = QList<quint16>;
using namespace ShortcutRecorderLogic;

class RecordingDelegate : public ShortcutRecorderDelegate {
public:
    void shortcutRecorderDidChange(ShortcutRecorder* recorder, const ShortcutRecord& shortcut) override
    {
        // Told only once the value is held and recording has stopped.
        changes << shortcut;
        stateWhenTold << (recorder->shortcut() == shortcut && !recorder->isRecording());
    }
    void shortcutRecorderDidClear(ShortcutRecorder*) override { ++clears; }
    QList<ShortcutRecord> changes;
    QList<bool> stateWhenTold;
    int clears = 0;
};

class CountingToasts : public ToastPresenter {
public:
    void showToast(ToastKind kind, const std::optional<QString>&, const QString& message, double duration,
                   NotificationPosition) override
    {
        messages << message;
        EXPECT_EQ(kind, ToastKind::error);
        EXPECT_EQ(duration, 4.0);
    }
    QStringList messages;
};

// A recorder in a window, with key input sent the way the desktop delivers it: the X keycode of
// each key, so left and right modifiers stay apart.
class RecorderFixture {
public:
    RecorderFixture()
    {
        UiAnimations::setEnabled(false);
        window.resize(240, 60);
        recorder = new ShortcutRecorder(&window);
        recorder->setGeometry(20, 18, 200, 24);
        recorder->delegate = &delegate;
        window.show();
        clock.scheduler.advance(1s);
    }
    ~RecorderFixture() { ToastPresenter::install(nullptr); }

    void key(QEvent::Type type, quint16 macKeyCode, int qtKey, Qt::KeyboardModifiers modifiers = {},
             bool repeat = false)
    {
        const quint32 scan = KeyCodes::evdevKeycodeForMacKeyCode(macKeyCode).value_or(0);
        QKeyEvent event(type, qtKey, modifiers, scan, 0, 0, QString(), repeat);
        QApplication::sendEvent(recorder, &event);
    }
    void press(quint16 mac, int qtKey, Qt::KeyboardModifiers m = {}) { key(QEvent::KeyPress, mac, qtKey, m); }
    void release(quint16 mac, int qtKey, Qt::KeyboardModifiers m = {}) { key(QEvent::KeyRelease, mac, qtKey, m); }
    // With QUIVYX_SHORTCUTS_SHOT set, the window is saved at two pixels a point.
    void shoot(const QString& name)
    {
        const QString shots = qEnvironmentVariable("QUIVYX_SHORTCUTS_SHOT");
        if (shots.isEmpty()) return;
        QPixmap sharp(window.size() * 2);
        sharp.setDevicePixelRatio(2);
        window.render(&sharp);
        sharp.save(shots + u'-' + name + QStringLiteral(".png"));
    }
    void click()
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), recorder->mapToGlobal(QPointF(10, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(recorder, &event);
    }
    // Command is Ctrl here: left 55 (Control_L), right 54.
    void commandK()
    {
        press(55, Qt::Key_Control, Qt::ControlModifier);
        press(40, Qt::Key_K, Qt::ControlModifier);
        release(40, Qt::Key_K, Qt::ControlModifier);
        release(55, Qt::Key_Control);
    }

    QApplication& app = testApplication<QApplication>("shortcuts_tests");
    ScopedVirtualScheduler clock;
    QWidget window;
    ShortcutRecorder* recorder = nullptr;
    RecordingDelegate delegate;
};
}  // namespace

TEST(ShortcutRecorderLogic, HeldModifiersAndCandidates)
{
    // Right Shift pressed while left Shift is held, then left Shift released.
    Codes held = updatedActiveModifierKeyCodes({}, 56, shift);
    EXPECT_EQ(held, Codes{56});
    held = updatedActiveModifierKeyCodes(held, 60, shift);
    EXPECT_EQ(held, (Codes{56, 60}));
    held = updatedActiveModifierKeyCodes(held, 56, shift);
    EXPECT_EQ(held, Codes{60});
    EXPECT_EQ(updatedActiveModifierKeyCodes({57, 55}, 57, cmd), Codes{55});

    EXPECT_FALSE(keyDownCandidate(40, 0, {}, false));
    EXPECT_EQ(keyDownCandidate(40, 0, {}, true), ShortcutRecord(40, 0, std::nullopt, false, 1));
    // Caps Lock never counts, and recorded sides make the order strict.
    EXPECT_EQ(keyDownCandidate(40, cmd | ShortcutRecord::capsLockFlag, {55}, false),
              ShortcutRecord(40, cmd, Codes{55}, true, 1));
    EXPECT_EQ(keyDownCandidate(40, cmd, {}, false), ShortcutRecord(40, cmd, std::nullopt, false, 1));
}

TEST(ShortcutRecorderLogic, ModifierChordsRecordOnFullReleaseInPressOrder)
{
    struct Step {
        quint16 key;
        quint64 flags;
        Codes held;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        std::optional<ShortcutRecord> recorded;
    } cases[] = {
        {"left Command alone", {{55, cmd, {55}}, {55, 0, {}}}, ShortcutRecord(55, cmd, Codes{55}, true, 1)},
        {"left Command then left Option",
         {{55, cmd, {55}}, {58, cmd | opt, {55, 58}}, {58, cmd, {55}}, {55, 0, {}}},
         ShortcutRecord(58, cmd | opt, Codes{55, 58}, true, 1)},
        {"left Option then left Command",
         {{58, opt, {58}}, {55, cmd | opt, {58, 55}}, {55, opt, {58}}, {58, 0, {}}},
         ShortcutRecord(55, cmd | opt, Codes{58, 55}, true, 1)},
        {"Caps Lock at once",
         {{57, ShortcutRecord::capsLockFlag, {}}},
         ShortcutRecord(57, ShortcutRecord::capsLockFlag, Codes{57}, true, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutRecorderModifierOnlyTrackingState state;
        std::optional<ShortcutRecord> recorded;
        for (const Step& s : c.steps) {
            const auto outcome = advanceModifierOnlyTracking(state, s.key, s.flags, s.held, true);
            if (outcome.kind == ShortcutRecorderModifierOnlyTrackingOutcome::Kind::commit) {
                recorded = outcome.shortcut;
                break;
            }
            state = outcome.state;
        }
        EXPECT_EQ(recorded, c.recorded);
    }
    EXPECT_EQ(advanceModifierOnlyTracking({}, 55, cmd, {55}, false).kind,
              ShortcutRecorderModifierOnlyTrackingOutcome::Kind::idle);
}

TEST(ShortcutRecorder, EscapeDeleteAndPlainKeys)
{
    RecorderFixture f;
    f.recorder->setShortcut(ShortcutRecord(40, cmd));
    f.click();
    ASSERT_TRUE(f.recorder->isRecording());
    f.press(0, Qt::Key_A);  // a letter without modifiers: ignored
    EXPECT_TRUE(f.recorder->isRecording());
    f.press(53, Qt::Key_Escape);
    EXPECT_FALSE(f.recorder->isRecording());
    EXPECT_EQ(f.recorder->shortcut(), ShortcutRecord(40, cmd));

    f.click();
    f.press(51, Qt::Key_Backspace);
    EXPECT_FALSE(f.recorder->isRecording());
    EXPECT_FALSE(f.recorder->shortcut());
    EXPECT_EQ(f.delegate.clears, 1);

    // Idle with a shortcut: Forward Delete clears it.
    f.recorder->setShortcut(ShortcutRecord(40, cmd));
    f.press(117, Qt::Key_Delete);
    EXPECT_FALSE(f.recorder->shortcut());
    EXPECT_EQ(f.delegate.clears, 2);

    f.recorder->setAllowsPlainKeyShortcuts(true);
    f.click();
    f.press(53, Qt::Key_Escape);
    EXPECT_EQ(f.recorder->shortcut(), ShortcutRecord(53, 0, std::nullopt, false, 1));
    EXPECT_EQ(f.delegate.stateWhenTold, QList<bool>{true});
}

TEST(ShortcutRecorder, RecordsAChordASideSpecificModifierChordAndADoubleTap)
{
    RecorderFixture f;
    QList<bool> states;
    f.recorder->onRecordingStateChange = [&](bool recording) { states << recording; };
    f.recorder->setAllowsModifierOnlyShortcuts(true);

    f.click();
    f.shoot(QStringLiteral("recording"));
    f.commandK();
    EXPECT_EQ(f.recorder->shortcut(), ShortcutRecord(40, cmd, Codes{55}, true, 1));
    EXPECT_EQ(states, (QList<bool>{true, false}));
    f.shoot(QStringLiteral("chord"));

    // Right Ctrl then right Shift, released: a side-specific chord in press order.
    f.click();
    f.press(54, Qt::Key_Control, Qt::ControlModifier);
    f.press(60, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.recorder->modifierOnlyTrackingState().pendingShortcut,
              ShortcutRecord(60, cmd | shift, Codes{54, 60}, true, 1));
    f.shoot(QStringLiteral("side-chord-preview"));
    f.release(60, Qt::Key_Shift, Qt::ControlModifier);
    f.release(54, Qt::Key_Control);
    EXPECT_EQ(f.recorder->shortcut(), ShortcutRecord(60, cmd | shift, Codes{54, 60}, true, 1));
    f.shoot(QStringLiteral("side-chord"));

    // Double taps: two Command-K 0.3 s apart record a tap count of 2 at the second press.
    f.recorder->setAllowsDoubleTapShortcuts(true);
    f.click();
    f.commandK();
    EXPECT_TRUE(f.recorder->isRecording());
    EXPECT_EQ(f.recorder->label()->text(), ShortcutRecord(40, cmd, Codes{55}, true, 1).displayString());
    f.clock.scheduler.advance(300ms);
    f.commandK();
    EXPECT_EQ(f.recorder->shortcut(), ShortcutRecord(40, cmd, Codes{55}, true, 2));
    EXPECT_FALSE(f.recorder->isRecording());
    f.shoot(QStringLiteral("double-tap"));
    // The same in dark appearance, with a conflict reported by the owner.
    AppearanceManager::setAppearance(&f.window, Appearance::darkAqua());
    f.recorder->setValidationMessage(QStringLiteral("Taken by Translate"));
    f.shoot(QStringLiteral("dark-conflict"));
}

TEST(ShortcutRecorder, TapsCommitAloneAfterTheWindowAndReplaceEachOther)
{
    RecorderFixture f;
    f.recorder->setAllowsDoubleTapShortcuts(true);
    f.recorder->setAllowsModifierOnlyShortcuts(true);
    f.click();
    // Command-K, then Command released: Command-K stays pending, no Command-only chord starts.
    f.commandK();
    EXPECT_FALSE(f.recorder->modifierOnlyTrackingState().pendingShortcut);
    f.clock.scheduler.advance(200ms);
    // A different key within the window replaces the pending tap.
    f.press(55, Qt::Key_Control, Qt::ControlModifier);
    f.press(37, Qt::Key_L, Qt::ControlModifier);
    f.release(55, Qt::Key_Control);
    EXPECT_FALSE(f.recorder->shortcut());
    f.clock.scheduler.advance(460ms);
    EXPECT_EQ(f.recorder->shortcut(), ShortcutRecord(37, cmd, Codes{55}, true, 1));
    EXPECT_EQ(f.delegate.changes.size(), 1);
    EXPECT_FALSE(f.recorder->isRecording());
}

TEST(ShortcutRecorder, FocusEnabledStateAndValidationFeedback)
{
    RecorderFixture f;
    QList<bool> states;
    f.recorder->onRecordingStateChange = [&](bool recording) { states << recording; };
    f.click();
    f.recorder->setEnabled(true);  // unchanged: nothing
    f.recorder->setEnabled(false);
    EXPECT_FALSE(f.recorder->isRecording());
    EXPECT_EQ(states, (QList<bool>{true, false}));
    f.click();
    EXPECT_FALSE(f.recorder->isRecording());
    f.recorder->setEnabled(true);

    CountingToasts toasts;
    ToastPresenter::install(&toasts);
    f.recorder->presentValidationFeedback(QStringLiteral(" Taken by Translate \n"), true);
    f.clock.scheduler.advance(500ms);
    f.recorder->presentValidationFeedback(QStringLiteral("Taken by Translate"), true);
    f.recorder->presentValidationFeedback(QStringLiteral("Taken by Copy"), true);
    f.recorder->presentValidationFeedback(QStringLiteral("Not shown"), false);
    f.recorder->presentValidationFeedback(QStringLiteral("   "), true);
    f.clock.scheduler.advance(1300ms);
    f.recorder->presentValidationFeedback(QStringLiteral("Taken by Copy"), true);
    EXPECT_EQ(toasts.messages, (QStringList{"Taken by Translate", "Taken by Copy", "Taken by Copy"}));
}

TEST(ShortcutRecorder, LosingFocusStopsRecordingAfterAMoment)
{
    RecorderFixture f;
    auto* other = new QWidget(&f.window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 0, 10, 10);
    other->show();
    QApplication::setActiveWindow(&f.window);
    f.click();
    ASSERT_TRUE(f.recorder->hasFocus());
    other->setFocus();
    f.clock.scheduler.advance(100ms);
    f.recorder->setFocus();  // back within 0.2 s
    f.clock.scheduler.advance(300ms);
    EXPECT_TRUE(f.recorder->isRecording());
    other->setFocus();
    f.clock.scheduler.advance(210ms);
    EXPECT_FALSE(f.recorder->isRecording());
}

TEST(ShortcutRecorderAppearance, PresetsColoursAndButtons)
{
    RecorderFixture f;
    AppearanceManager::setAppearance(&f.window, Appearance::aqua());
    ShortcutRecorder* r = f.recorder;
    EXPECT_EQ(r->label()->text(), QStringLiteral("Click to record"));
    EXPECT_EQ(r->label()->textColor(), SystemColors::rgb(107, 120, 141, 0.78));
    EXPECT_EQ(r->layer().borderColor, SystemColors::rgb(118, 157, 200, 0.32));
    EXPECT_EQ(r->layer().backgroundColor, SystemColors::white(0.72));
    EXPECT_EQ(r->clearButton()->alphaValue(), 0);
    EXPECT_GE(r->sizeHint().width(), 100);
    // A switch to dark recolours at once.
    AppearanceManager::setAppearance(&f.window, Appearance::darkAqua());
    EXPECT_EQ(r->layer().borderColor, SystemColors::white(0.16));
    EXPECT_EQ(r->label()->textColor(), SystemColors::white(0.52));
    AppearanceManager::setAppearance(&f.window, Appearance::aqua());

    // While recording no clear button shows, even with a shortcut held.
    r->setShortcut(ShortcutRecord(40, cmd));
    EXPECT_EQ(r->clearButton()->alphaValue(), 1);
    f.click();
    EXPECT_EQ(r->label()->text(), QStringLiteral("Type shortcut..."));
    EXPECT_EQ(r->clearButton()->alphaValue(), 0);
    f.click();

    // A validation message turns text and frame red while idle, not the text while recording.
    r->setValidationMessage(QStringLiteral("Taken"));
    const QColor red = SystemColors::color(SystemColors::Name::red, r);
    EXPECT_EQ(r->label()->textColor(), red);
    EXPECT_EQ(r->layer().borderColor, SystemColors::withAlpha(red, 0.42));
    EXPECT_EQ(r->toolTip(), QStringLiteral("Taken"));
    f.click();  // recording clears the message
    EXPECT_FALSE(r->validationMessage());
    f.click();

    r->setStylePreset(ShortcutRecorder::StylePreset::triggerModal);
    f.click();
    EXPECT_EQ(r->label()->text(), QStringLiteral("Recording..."));
    EXPECT_EQ(r->layer().borderWidth, 0);
    f.click();
    EXPECT_EQ(r->clearButton()->alphaValue(), 0);
    r->setShowsClearButtonInTriggerModal(true);
    EXPECT_EQ(r->clearButton()->alphaValue(), 1);

    // Only the help button: label width + 6 + 14 + 10, at least 100.
    r->setStylePreset(ShortcutRecorder::StylePreset::standard);
    r->setShortcut(std::nullopt);
    r->setShowsHelpButton(true);
    r->setMinimumIntrinsicWidth(0);
    EXPECT_EQ(r->sizeHint().width(), r->label()->fittingWidth() + 6 + 14 + 10);
}

TEST(ShortcutRecorderHelp, RowsContentAndPopover)
{
    RecorderFixture f;
    EXPECT_EQ(layoutExampleRows({100, 100, 100}, 248, 8), (QList<QList<int>>{{0, 1}, {2}}));
    EXPECT_EQ(layoutExampleRows({300, 10}, 248, 8), (QList<QList<int>>{{0}, {1}}));
    EXPECT_EQ(layoutExampleRows({10, 10}, 0, 8), (QList<QList<int>>{{0}, {1}}));
    EXPECT_TRUE(layoutExampleRows({}, 248, 8).isEmpty());

    const auto sections = shortcutHelpSections();
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0].examples.size(), 5);
    EXPECT_EQ(sections[1].title, QStringLiteral("Letter & number combos"));
    EXPECT_TRUE(sections[0].examples[0][0].endsWith(QStringLiteral("(L)")));

    f.recorder->setShowsHelpButton(true);
    f.recorder->setHelpText(QStringLiteral("Owner's note"));
    ShortcutHelpButton* button = f.recorder->helpButton();
    button->togglePopover();
    ASSERT_TRUE(button->popover());
    EXPECT_TRUE(button->popover()->isVisible());
    auto* view = button->popover()->findChild<ShortcutHelpPopoverView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->noteLabel()->text(), QStringLiteral("Owner's note"));
    EXPECT_EQ(view->width(), 276);
    const auto rows = view->findChildren<ShortcutHelpRowView*>();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]->findChildren<ShortcutExampleTokenView*>().size(), 5);
    const QString shots = qEnvironmentVariable("QUIVYX_SHORTCUTS_SHOT");
    if (!shots.isEmpty()) {
        QPixmap sharp(view->size() * 2);
        sharp.setDevicePixelRatio(2);
        view->render(&sharp);
        sharp.save(shots + "-help.png");
    }
    button->togglePopover();
    QApplication::processEvents();
    EXPECT_FALSE(button->popover() && button->popover()->isVisible());
}
