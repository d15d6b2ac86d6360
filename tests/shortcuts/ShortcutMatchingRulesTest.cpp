#include <gtest/gtest.h>

#include "ShortcutsFixture.h"
#include "shortcuts/model/ShortcutMatchingRules.h"

namespace {
using Codes = QList<quint16>;
constexpr quint16 kRightShift = 60, kLeftOption = 58;
}  // namespace

TEST(ShortcutMatchingRules, KeyDownCandidates)
{
    const ShortcutRecord leftCommandK(kK, cmd, Codes{kLeftCmd}, false, 1);
    struct Case {
        const char* name;
        ShortcutRecord shortcut;
        quint64 flags;
        Codes held;
        bool matches;
    } cases[] = {
        {"left Command held", leftCommandK, cmd, {kLeftCmd}, true},
        {"only right Command held", leftCommandK, cmd, {kRightCmd}, false},
        {"key-down of Command missed: every family is down", leftCommandK, cmd, {}, true},
        {"Caps Lock on", leftCommandK, cmd | caps, {kLeftCmd}, false},
        {"without recorded keys any side", ShortcutRecord(kK, cmd), cmd, {kRightCmd}, true},
        {"a stale Shift kept after its release", leftCommandK, cmd, {kLeftShift, kLeftCmd}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isKeyDownCandidate(c.shortcut, kK, c.flags, c.held), c.matches);
    }
    EXPECT_FALSE(isKeyDownCandidate(leftCommandK, 41, cmd, {kLeftCmd}));
}

TEST(ShortcutMatchingRules, ModifierPressCapsLockAndPolledCandidates)
{
    const ShortcutRecord leftCommandAlone(kLeftCmd, cmd, Codes{kLeftCmd}, true, 1);
    EXPECT_TRUE(isModifierPressCandidate(leftCommandAlone, kLeftCmd, cmd, {kLeftCmd}));
    EXPECT_FALSE(isModifierPressCandidate(leftCommandAlone, kRightCmd, cmd, {kRightCmd}));
    EXPECT_FALSE(isModifierPressCandidate(leftCommandAlone, kLeftCmd, cmd | caps, {kLeftCmd}));
    // The poll goes by family when the sides differ.
    EXPECT_TRUE(carbonModifierOnlyCandidateMatches(leftCommandAlone, kRightCmd, cmd, {kRightCmd}));
    EXPECT_FALSE(carbonModifierOnlyCandidateMatches(leftCommandAlone, kLeftShift, shift, {kLeftShift}));

    EXPECT_TRUE(isCapsLockCandidate(ShortcutRecord(kCapsLockKey, caps, Codes{kCapsLockKey}, true, 1)));
    EXPECT_TRUE(isCapsLockCandidate(ShortcutRecord(kCapsLockKey, caps)));
    ShortcutRecord emptyList(kCapsLockKey, caps);
    emptyList.modifierKeyCodes = Codes{};
    EXPECT_FALSE(isCapsLockCandidate(emptyList));
    EXPECT_FALSE(isCapsLockCandidate(ShortcutRecord(kCapsLockKey, caps | shift, Codes{kCapsLockKey}, true, 1)));
}

TEST(ShortcutMatchingRules, PartialChordsAndPhysicalState)
{
    const ShortcutRecord chord(kLeftOption, cmd | opt, Codes{kLeftCmd, kLeftOption}, true, 1);
    EXPECT_TRUE(isPartialModifierOnlyPress(chord, cmd, {kLeftCmd}));
    EXPECT_TRUE(isPartialModifierOnlyPress(chord, opt, {kLeftOption}));
    EXPECT_FALSE(isPartialModifierOnlyPress(chord, cmd | opt, {kLeftCmd, kLeftOption}));  // the whole chord
    EXPECT_FALSE(isPartialModifierOnlyPress(chord, shift, {kLeftShift}));

    // Previous keys still down keep their order; new ones follow in table order.
    const PhysicalModifierState state =
        currentPhysicalModifierState({kRightShift, kLeftCmd}, {kLeftCmd, kRightCmd, kRightShift});
    EXPECT_EQ(state.keyCodes, (Codes{kRightShift, kLeftCmd, kRightCmd}));
    EXPECT_EQ(state.flags, cmd | shift);
}

TEST(ShortcutMatchingRules, TheHistoryShortcutWinsOverABasicPanelTriggerOfTheSameTapCount)
{
    ShortcutsFixture f;
    using Match = GlobalShortcutManager::ShortcutMatch;
    const QString history = GlobalShortcutIdentifiers::clipboardHistoryShow;
    const QString panel = GlobalShortcutIdentifiers::basicPanelTriggerPrefix + QStringLiteral(".k55");
    const ShortcutRecord single(kLeftCmd, cmd, Codes{kLeftCmd}, true, 1);
    const QList<Match> sameTaps{{history, single}, {panel, single}};
    EXPECT_EQ(f.manager->resolveShortcutPriority(sameTaps), (QList<Match>{{history, single}}));
    const QList<Match> otherTaps{{history, single}, {panel, single.withTapCount(2)}};
    EXPECT_EQ(f.manager->resolveShortcutPriority(otherTaps), otherTaps);
    f.manager->basicPanelTriggerPrecedencePredicate = [](const ShortcutRecord&, const QStringList&) { return true; };
    EXPECT_EQ(f.manager->resolveShortcutPriority(sameTaps), (QList<Match>{{panel, single}}));
}
