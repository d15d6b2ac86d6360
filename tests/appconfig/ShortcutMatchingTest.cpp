#include <gtest/gtest.h>

#include "appconfig/ShortcutMatching.h"

namespace {

constexpr quint64 shift = ShortcutRecord::shiftFlag;
constexpr quint64 command = ShortcutRecord::commandFlag;
constexpr quint64 option = ShortcutRecord::optionFlag;
constexpr quint64 capsLock = ShortcutRecord::capsLockFlag;

ShortcutRecord keys(QList<quint16> codes, quint64 flags, bool strict = false)
{
    ShortcutRecord s;
    s.keyCode = codes.last();
    s.modifierFlags = flags;
    s.modifierKeyCodes = codes;
    s.strictModifierOrder = strict;
    return s;
}

using Kind = ModifierOnlyShortcutSnapshotMatchKind;

}  // namespace

TEST(ShortcutMatching, SiblingsExtraFlagsAndEmptyLists)
{
    const ShortcutRecord leftShift = keys({56}, shift);
    EXPECT_EQ(modifierOnlyShortcutMatchesExactly(leftShift, shift, {56, 60}), Kind::toleratedSiblingState);
    EXPECT_TRUE(shortcutMatchesModifierState(leftShift, shift, {56, 60}));
    EXPECT_FALSE(modifierChordMatchesHeldKeys(leftShift, shift, {56, 60}, false));
    EXPECT_TRUE(isModifierShortcutHeld(leftShift, shift, {56, 60}));
    EXPECT_EQ(modifierOnlyShortcutMatchesExactly(leftShift, shift | command, {56}), Kind::none);
    EXPECT_TRUE(isModifierShortcutHeld(leftShift, shift | command, {56}));

    ShortcutRecord emptyList = leftShift;
    emptyList.modifierKeyCodes = QList<quint16>{};
    ShortcutRecord noList = leftShift;
    noList.modifierKeyCodes.reset();
    EXPECT_EQ(modifierOnlyShortcutMatchesExactly(emptyList, shift, {56}), Kind::none);
    EXPECT_FALSE(shortcutMatchesModifierState(emptyList, shift, {56}));
    EXPECT_FALSE(isModifierShortcutHeld(emptyList, shift, {56}));
    EXPECT_EQ(modifierOnlyShortcutMatchesExactly(noList, shift, {56}), Kind::exact);
    EXPECT_TRUE(modifierChordMatchesHeldKeys(emptyList, shift, {56}, true));
    EXPECT_TRUE(modifierChordMatchesHeldKeys(noList, shift, {56}, true));
}

TEST(ShortcutMatching, StrictChordsAndPartialChords)
{
    const ShortcutRecord strict = keys({55, 58}, command | option, true);
    ShortcutRecord loose = strict;
    loose.strictModifierOrder = false;
    EXPECT_EQ(modifierOnlyShortcutMatchesExactly(strict, command | option, {58, 55}), Kind::none);
    EXPECT_EQ(modifierOnlyShortcutMatchesExactly(loose, command | option, {58, 55}), Kind::exact);
    EXPECT_TRUE(isModifierChordInProgress(strict, command, {55}));
    EXPECT_TRUE(isPartialModifierChord(strict, command, {55}));
    EXPECT_FALSE(isModifierChordInProgress(strict, option, {58}));
    EXPECT_TRUE(isModifierChordInProgress(loose, option, {58}));
    EXPECT_TRUE(isPartialModifierChord(strict, option, {58}));
    EXPECT_EQ(strictModifierOrderDeviation(strict, option, {58}), ModifierChordDeviation::orderViolation);
    EXPECT_EQ(modifierChordDeviation(keys({56}, shift), 60, shift), ModifierChordDeviation::oppositeSideModifier);
    EXPECT_EQ(modifierChordDeviation(keys({56}, shift), 58, option), ModifierChordDeviation::unexpectedModifier);
}

TEST(ShortcutMatching, RecordedShortcutComparisonTable)
{
    ShortcutRecord a;
    a.keyCode = 0;
    a.modifierFlags = shift;
    ShortcutRecord aWithSide = a;
    aWithSide.modifierKeyCodes = QList<quint16>{56};
    const struct {
        ShortcutRecord x, y;
        bool match;
    } cases[] = {
        {a, aWithSide, true},
        {keys({56}, shift), keys({60}, shift), false},
        {keys({57}, capsLock), keys({57}, 0), false},
        {keys({55, 58}, command | option, true), keys({58, 55}, command | option, false), true},
        {keys({55, 58}, command | option, true), keys({58, 55}, command | option, true), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcutRecordsMatch(c.x, c.y), c.match)
            << qPrintable(c.x.displayString()) << " vs " << qPrintable(c.y.displayString());
}

TEST(ShortcutMatching, CapsLockTapsAndConfirmation)
{
    const ShortcutRecord caps = keys({57}, 0);
    EXPECT_TRUE(isCapsLockOnlyShortcut(caps));
    EXPECT_TRUE(shortcutMatchesModifierState(caps, 0, {57}));
    EXPECT_FALSE(shortcutMatchesModifierState(caps, capsLock, {}));

    const ShortcutRecord leftOption = keys({58}, option);
    ModifierOnlyShortcutConfirmationState state{leftOption, false};
    auto pressed = advanceModifierOnlyConfirmation(state, false, option, {58});
    ASSERT_EQ(pressed.kind, ModifierOnlyShortcutConfirmationOutcome::Kind::waiting);
    EXPECT_TRUE(pressed.state.isAwaitingFullRelease);
    EXPECT_EQ(advanceModifierOnlyConfirmation(pressed.state, false, 0, {}).kind,
              ModifierOnlyShortcutConfirmationOutcome::Kind::trigger);
    EXPECT_EQ(advanceModifierOnlyConfirmation(pressed.state, false, option | command, {58, 55}).kind,
              ModifierOnlyShortcutConfirmationOutcome::Kind::noMatch);

    const ShortcutRecord chord = keys({55, 58}, command | option, true);
    ModifierOnlyShortcutConfirmationState chordState{chord, false};
    EXPECT_EQ(advanceModifierOnlyConfirmation(chordState, true, command | option, {55, 58}).kind,
              ModifierOnlyShortcutConfirmationOutcome::Kind::trigger);
    EXPECT_EQ(advanceModifierOnlyConfirmation(chordState, false, command | option, {55, 58}).kind,
              ModifierOnlyShortcutConfirmationOutcome::Kind::waiting);

    ShortcutRecord doubleTap = leftOption.withTapCount(2);
    const TriggerModifierSnapshot tap{option, {58}};
    EXPECT_FALSE(modifierTapSnapshotsSatisfyShortcut(doubleTap, {tap}));
    EXPECT_TRUE(modifierTapSnapshotsSatisfyShortcut(doubleTap, {tap, tap}));

    EXPECT_EQ(updateHeldModifierKeyCodes({56}, shift, {56}, 60).keyCodes, (QList<quint16>{56, 60}));
}
