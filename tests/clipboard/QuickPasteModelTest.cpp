#include "clipboard/model/ClipboardPasteActionDraft.h"
#include "clipboard/model/ClipboardPasteActionModel.h"
#include "clipboard/model/EditableDoubleTapEvaluation.h"
#include "clipboard/model/ShortcutReuseConflictRegistry.h"

#include <gtest/gtest.h>

using Action = ClipboardHistoryCombinedPasteAction;
using Position = ClipboardPasteActionItemPosition;
using Mode = ClipboardPasteActionTriggerMode;
using Timing = ClipboardPasteActionGestureShortcutTiming;

namespace {

constexpr quint64 kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000, kCaps = 0x10000;

Action qpAction(const char* id, Mode mode = Mode::directShortcut, std::optional<ShortcutRecord> shortcut = {},
                double createdAt = 1)
{
    Action a;
    a.id = QString::fromLatin1(id);
    a.triggerMode = mode;
    a.shortcut = std::move(shortcut);
    a.isUserConfigured = true;
    a.createdAt = createdAt;
    return a;
}

Action singleAt(Position position, std::optional<qint64> custom = {})
{
    Action a = qpAction("single");
    a.kind = ClipboardPasteActionKind::singleItem;
    a.itemPosition = position;
    a.customItemIndex = custom;
    return a;
}

}  // namespace

TEST(QuickPasteModel, StoredFormsParseExactly)
{
    EXPECT_EQ(fromString<ClipboardPasteActionSourceFilter>(QStringLiteral("favorite")), std::nullopt);
    EXPECT_EQ(fromString<ClipboardPasteActionSourceFilter>(QStringLiteral("favorites")),
              ClipboardPasteActionSourceFilter::favorites);
    EXPECT_EQ(fromString<ClipboardPasteActionKind>(QStringLiteral("Combined")), std::nullopt);
    EXPECT_EQ(fromString<ClipboardPasteActionKind>(QStringLiteral("singleItem")), ClipboardPasteActionKind::singleItem);
}

TEST(QuickPasteModel, TitlesCountsAndPositions)
{
    Action combined = qpAction("c");
    struct Row {
        Action action;
        const char* title;
        qint64 count;
    };
    Action zero = combined, huge = combined, reversed = combined;
    zero.fixedCount = 0;
    huge.fixedCount = 60000;
    reversed.order = ClipboardHistoryCombinedPasteOrder::reverse;
    reversed.format = ClipboardHistoryCombinedPasteFormat::markdownTable;
    reversed.sourceFilter = ClipboardPasteActionSourceFilter::favorites;
    const Row rows[] = {
        {combined, "All · 3 Items · ↑ · Join", 3},     {zero, "All · 1 Items · ↑ · Join", 1},
        {huge, "All · 50000 Items · ↑ · Join", 50000}, {reversed, "Favorites · 3 Items · ↓ · MD Table", 3},
        {singleAt(Position::custom), "All · #1", 1},   {singleAt(Position::custom, 1500), "All · #999", 1},
        {singleAt(Position::last), "All · Last", 1},   {singleAt(Position::third), "All · #3", 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(generatedTitle(row.action), QString::fromUtf8(row.title));
        EXPECT_EQ(pasteItemCount(row.action), row.count) << row.title;
    }
    EXPECT_EQ(itemPositionText(singleAt(Position::custom, 12)), QStringLiteral("12th Item"));
    EXPECT_EQ(itemPositionText(singleAt(Position::second)), QStringLiteral("2nd Item"));
    EXPECT_EQ(customItemNumber(singleAt(Position::custom, 0)), 1);
    EXPECT_EQ(symbolicFormatLabel(ClipboardHistoryCombinedPasteFormat::excelColumn), QStringLiteral("XLS↓"));
    EXPECT_EQ(quickPasteDigitKeyCodes[5], 23);
}

TEST(QuickPasteModel, ShortcutWithTriggerDigit)
{
    const ShortcutRecord leftControl(59, kControl | 0x101, QList<quint16>{59});
    struct Row {
        std::optional<ShortcutRecord> shortcut;
        std::optional<qint64> digit;
        quint16 key;
        std::optional<QList<quint16>> codes;
        int taps;
    };
    const Row rows[] = {
        {leftControl, 2, 19, QList<quint16>{59}, 1},
        {leftControl, 12, 25, QList<quint16>{59}, 1},
        {leftControl, -3, 29, QList<quint16>{59}, 1},
        {leftControl, std::nullopt, 18, QList<quint16>{59}, 1},
        {ShortcutRecord(62, kControl, QList<quint16>{59}), 1, 18, QList<quint16>{59}, 1},
        {ShortcutRecord(62, kControl), 1, 18, QList<quint16>{62}, 1},
        {ShortcutRecord(0, kCommand, std::nullopt, false, 3), 1, 18, std::nullopt, 2},
        {ShortcutRecord(0, kCommand, std::nullopt, false, 0), 1, 18, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        const auto made = shortcutWithTriggerDigit(row.shortcut, row.digit);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->keyCode, row.key);
        EXPECT_EQ(made->modifierKeyCodes, row.codes);
        EXPECT_EQ(made->tapCount, row.taps);
    }
    EXPECT_EQ(shortcutWithTriggerDigit(leftControl, 1)->modifierFlags, kControl);
    EXPECT_FALSE(shortcutWithTriggerDigit(std::nullopt, 1));
}

TEST(QuickPasteModel, SameTriggerRule)
{
    const ShortcutRecord controlA(0, kControl);
    auto tap = [](std::optional<ShortcutRecord> s, std::optional<Timing> t, const char* id) {
        Action a = qpAction(id, Mode::editableDoubleTap, std::move(s));
        a.gestureShortcutTiming = t;
        return a;
    };
    struct Row {
        Action a, b;
        bool shared;
        const char* what;
    };
    const Row rows[] = {
        {qpAction("a", Mode::directShortcut, controlA), qpAction("b", Mode::directShortcut, controlA), true,
         "two direct actions on one shortcut"},
        {qpAction("a", Mode::directShortcut, controlA), qpAction("a", Mode::directShortcut, controlA), false, "one id"},
        {qpAction("a", Mode::directShortcut, controlA), tap(controlA, Timing::after, "b"), false, "different modes"},
        {tap({}, {}, "a"), tap({}, {}, "b"), true, "two plain double taps"},
        {tap({}, Timing::before, "a"), tap({}, Timing::before, "b"), false, "timing without shortcut"},
        {tap(controlA, Timing::after, "a"), tap(controlA, Timing::after, "b"), true, "same shortcut and timing"},
        {tap(controlA, Timing::after, "a"), tap(controlA, Timing::before, "b"), false, "different timings"},
        {tap(controlA, {}, "a"), tap({}, {}, "b"), false, "only one shortcut"},
        {qpAction("a", Mode::directShortcut, ShortcutRecord(56, kShift, QList<quint16>{56})),
         qpAction("b", Mode::directShortcut, ShortcutRecord(60, kShift, QList<quint16>{60})), false, "left/right"},
        {qpAction("a", Mode::directShortcut, controlA),
         qpAction("b", Mode::directShortcut, ShortcutRecord(0, kControl, QList<quint16>{62})), true,
         "no side list on one side"},
        {qpAction("a", Mode::directShortcut, ShortcutRecord(56, kShift)),
         qpAction("b", Mode::directShortcut, ShortcutRecord(56, kShift, std::nullopt, false, 2)), true,
         "single and double Shift"},
        {qpAction("a", Mode::directShortcut, controlA), qpAction("b", Mode::directShortcut, {}), false, "no shortcut"},
        {qpAction("a", Mode::directShortcut, controlA),
         qpAction("b", Mode::directShortcut, ShortcutRecord(0, kControl | kCaps)), false, "Caps Lock counts"},
    };
    for (const Row& row : rows) EXPECT_EQ(actionsShareTrigger(row.a, row.b), row.shared) << row.what;

    const Action candidate = qpAction("new", Mode::directShortcut, controlA, 5);
    EXPECT_TRUE(hasTriggerConflict(candidate, {qpAction("old", Mode::directShortcut, controlA)}));
    EXPECT_FALSE(hasTriggerConflict(candidate, {candidate}));
}

TEST(QuickPasteMatching, DirectShortcutAction)
{
    const ShortcutRecord strictPair(56, kCommand | kShift, QList<quint16>{55, 56}, true);
    Action left = qpAction("left", Mode::directShortcut, ShortcutRecord(0, kControl, QList<quint16>{59}), 1);
    Action any = qpAction("any", Mode::directShortcut, ShortcutRecord(0, kControl), 2);
    Action ordered = qpAction("ordered", Mode::directShortcut, strictPair, 3);
    Action option = qpAction("option", Mode::directShortcut, ShortcutRecord(58, kOption), 4);
    Action disabled = qpAction("disabled", Mode::directShortcut, ShortcutRecord(11, kControl), 0);
    disabled.isEnabled = false;
    const QList<Action> actions{any, left, ordered, option, disabled};
    struct Row {
        ShortcutRecord pressed;
        const char* expected;
    };
    const Row rows[] = {
        {ShortcutRecord(0, kControl, QList<quint16>{59}), "left"},  // both match: the earlier wins
        {ShortcutRecord(0, kControl, QList<quint16>{62}), "any"},   // side unchecked without a list
        {ShortcutRecord(0, kControl | kShift), nullptr},            // flags differ
        {ShortcutRecord(0, kControl | kCaps), nullptr},             // Caps Lock counts
        {ShortcutRecord(56, kCommand | kShift, QList<quint16>{55, 56}, true), "ordered"},
        {ShortcutRecord(56, kCommand | kShift, QList<quint16>{56, 55}, true), nullptr},
        {ShortcutRecord(56, kCommand | kShift, QList<quint16>{56, 55}, false), "ordered"},
        {ShortcutRecord(61, kOption), nullptr},  // [58] against [61]
        {ShortcutRecord(58, kOption), "option"},
        {ShortcutRecord(11, kControl), nullptr},  // disabled
    };
    for (const Row& row : rows) {
        const auto found = ClipboardPasteActionShortcutMatcher::directShortcutAction(row.pressed, actions);
        EXPECT_EQ(found ? found->id : QString(), row.expected ? QString::fromLatin1(row.expected) : QString())
            << row.pressed.identityKey().toStdString();
    }
}

TEST(QuickPasteMatching, EditableDoubleTapPasses)
{
    // Held: the flags under 0x1E0000 and, when recorded, the modifier keys; taps count per snapshot.
    const ClipboardPasteActionShortcutMatcher matcher(
        [](const ShortcutRecord& s, quint64 flags, const QList<quint16>& keys) {
            if ((flags & 0x1E0000) != (s.modifierFlags & 0x1E0000)) return false;
            return !s.modifierKeyCodes || keys == *s.modifierKeyCodes;
        },
        [](const ShortcutRecord& s, const QList<CombinedPasteModifierObservation>& taps) {
            int n = 0;
            for (const auto& t : taps)
                if ((t.flags & 0x1E0000) == (s.modifierFlags & 0x1E0000)) ++n;
            return n >= (s.tapCount >= 2 ? 2 : 1);
        });
    auto tap = [](const char* id, std::optional<ShortcutRecord> s, std::optional<Timing> t) {
        Action a = qpAction(id, Mode::editableDoubleTap, std::move(s));
        a.gestureShortcutTiming = t;
        return a;
    };
    const CombinedPasteModifierObservation none, option{kOption, {58}}, command{kCommand, {55}};
    const Action afterOption = tap("afterOption", ShortcutRecord(58, kOption, QList<quint16>{58}), Timing::after);
    const Action beforeOption = tap("beforeOption", ShortcutRecord(58, kOption, QList<quint16>{58}), Timing::before);
    const Action doubleCommand =
        tap("doubleCommand", ShortcutRecord(55, kCommand, QList<quint16>{55}, false, 2), Timing::after);
    const Action plain = tap("plain", {}, {});
    const Action noTiming = tap("noTiming", ShortcutRecord(58, kOption), {});
    const Action afterKey = tap("afterKey", ShortcutRecord(0, kOption), Timing::after);

    struct Row {
        QList<Action> actions;
        CombinedPasteModifierObservation start, end;
        QList<CombinedPasteModifierObservation> taps;
        const char* immediate;
        QStringList pending;
        const char* what;
    };
    const Row rows[] = {
        {{afterOption, beforeOption}, option, option, {}, "beforeOption", {}, "before wins over after"},
        {{afterOption}, option, option, {}, nullptr, {}, "after already held at start: neither"},
        {{afterOption}, none, option, {}, "afterOption", {}, "after held at release"},
        {{afterOption}, none, none, {}, nullptr, {"afterOption"}, "after not yet pressed: pending"},
        {{doubleCommand}, none, none, {command, command}, "doubleCommand", {}, "tapped twice"},
        {{doubleCommand}, none, none, {command}, nullptr, {"doubleCommand"}, "tapped once"},
        {{plain}, command, none, {}, "plain", {}, "plain runs on any double tap"},
        {{noTiming, afterKey}, option, option, {}, nullptr, {}, "never run from a double tap"},
        {{afterOption, plain}, none, none, {}, "plain", {"afterOption"}, "plain runs, after still pending"},
    };
    for (const Row& row : rows) {
        const EditableDoubleTapEvaluation e = matcher.evaluate(row.actions, row.start, row.end, row.taps);
        EXPECT_EQ(e.immediateAction ? e.immediateAction->id : QString(),
                  row.immediate ? QString::fromLatin1(row.immediate) : QString())
            << row.what;
        QStringList pending;
        for (const auto& a : e.pendingActions) pending << a.id;
        EXPECT_EQ(pending, row.pending) << row.what;
    }
}

TEST(QuickPasteDraft, NumbersAndDefaults)
{
    using namespace ClipboardPasteActionDraft;
    ClipboardPasteActionDraftInputs in;
    in.draftActionID = QStringLiteral("FIXED-ID");
    in.draftCreatedAt = 42;
    const Action untouched = makeDraftAction(in);
    Action expected;
    expected.id = QStringLiteral("FIXED-ID");
    expected.fixedCount = 3;
    expected.triggerMode = Mode::directShortcut;
    expected.isEnabled = true;
    expected.isUserConfigured = true;
    expected.createdAt = 42;
    EXPECT_EQ(untouched, expected);
    EXPECT_EQ(validationMessage(in), std::nullopt);

    struct Row {
        const char* text;
        bool valid;
        qint64 count;
    };
    const Row rows[] = {{"50000", true, 50000}, {"50001", false, 50000}, {"0", false, 1},
                        {"-3", false, 1},       {" 7", false, 3},        {"7a", false, 3},
                        {"", false, 3},         {"+12", true, 12},       {"99999999999999999999", false, 3}};
    in.customCountSelected = true;
    for (const Row& row : rows) {
        in.customCountText = QString::fromLatin1(row.text);
        EXPECT_EQ(isCustomFixedCountValid(in), row.valid) << row.text;
        EXPECT_EQ(makeDraftAction(in).fixedCount, row.count) << row.text;
    }
    in.nameText = QStringLiteral("   ");
    EXPECT_EQ(makeDraftAction(in).name, std::nullopt);
    in.draftActionID = QStringLiteral("  ");
    EXPECT_EQ(makeDraftAction(in).id.size(), 36);
}

TEST(QuickPasteDraft, ValidationOrderAndTexts)
{
    using namespace ClipboardPasteActionDraft;
    ClipboardPasteActionDraftInputs in;
    in.draftActionID = QStringLiteral("D");
    in.customCountSelected = true;
    in.customCountText = QStringLiteral("0");
    in.sourceValue = QStringLiteral("tag");
    EXPECT_EQ(validationMessage(in), QStringLiteral("Custom count must be between 1 and 50000."));
    in.kindSegment = 1;  // the count only matters to combined drafts
    EXPECT_EQ(validationMessage(in), QStringLiteral("Choose a tag for the Tag source range."));
    in.tagID = QStringLiteral("TAG");
    EXPECT_EQ(makeDraftAction(in).sourceTagID, QStringLiteral("TAG"));
    in.positionValue = QStringLiteral("custom");
    in.customItemNumberText = QStringLiteral("1000");
    EXPECT_EQ(validationMessage(in), QStringLiteral("Custom item number must be between 1 and 999."));
    in.positionValue = QStringLiteral("last");
    EXPECT_EQ(validationMessage(in), std::nullopt);
    EXPECT_EQ(makeDraftAction(in).customItemIndex, std::nullopt);

    // An edited digit or double-tap action becomes a direct one and keeps its shortcut and state.
    Action original = qpAction("D", Mode::editableDoubleTap, ShortcutRecord(0, kControl));
    original.gestureShortcutTiming = Timing::after;
    original.isEnabled = false;
    in = {};
    in.draftActionID = original.id;
    in.originalAction = original;
    const Action draft = makeDraftAction(in);
    EXPECT_EQ(draft.triggerMode, Mode::directShortcut);
    EXPECT_EQ(draft.gestureShortcutTiming, std::nullopt);
    EXPECT_EQ(draft.shortcut, original.shortcut);
    EXPECT_FALSE(draft.isEnabled);

    in.existingActions = {original, qpAction("other", Mode::directShortcut, ShortcutRecord(0, kControl))};
    EXPECT_EQ(validationMessage(in), QStringLiteral("Another clipboard paste action already uses this trigger."));

    // The reuse search ignores the action's own usage and its own direct registration.
    QSet<QString> seenIgnored;
    ShortcutReuseConflictRegistry::install(
        [&](const ShortcutRecord&, const QString& usage, const QSet<QString>& ignored, bool, bool, const auto&) {
            seenIgnored = ignored;
            return QList<ShortcutReuseConflict>{{QStringLiteral("system"), QStringLiteral("Show Toolbar")}};
        },
        {});
    EXPECT_EQ(validationMessage(in), QStringLiteral("Show Toolbar"));
    EXPECT_EQ(seenIgnored, (QSet<QString>{actionShortcutUsagePrefix + "D",
                                          directRegistrationPrefix + ShortcutRecord(0, kControl).identityKey()}));
    ShortcutReuseConflictRegistry::install({}, {});
}
