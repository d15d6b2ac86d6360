#include <gtest/gtest.h>

#include "settings/ShortcutRecord.h"
#include "settings/ToolbarTriggerKey.h"
#include "settings/ShortcutFlags.h"

using namespace ShortcutFlags;

namespace {

using Codes = QList<quint16>;

TEST(ShortcutRecordTest, DisplayStrings)
{
    struct Case {
        ShortcutRecord record;
        QString text;
    };
    // As this desktop shows shortcuts: Ctrl is Command, Alt Option, Super Control.
    const Case cases[] = {
        {ShortcutRecord(55, cmd, Codes{55}, true, 1), QStringLiteral("Ctrl(L)")},
        {ShortcutRecord(55, cmd, Codes{55}, true, 2), QStringLiteral("Ctrl(L) ×2")},
        {ShortcutRecord(11, shift | cmd), QStringLiteral("Ctrl+Shift+B")},
        {ShortcutRecord(40, cmd | opt), QStringLiteral("Ctrl+Alt+K")},
        {ShortcutRecord(18, ctrl), QStringLiteral("Super+1")},
        {ShortcutRecord(36, ctrl | cmd | opt | shift), QStringLiteral("Super+Ctrl+Alt+Shift+Return")},
        {ShortcutRecord(11, shift | cmd, Codes{55, 60}), QStringLiteral("Ctrl(L)+Shift(R)+B")},
        {ShortcutRecord(59, ctrl | shift), QStringLiteral("Super(L)")},
        {ShortcutRecord(61, opt), QStringLiteral("Alt(R)")},
        {ShortcutRecord(11, cmd, Codes{11}), QStringLiteral("B")},
        {ShortcutRecord(57, caps), QStringLiteral("Caps Lock")},
        {ShortcutRecord(56, shift, Codes{55}), QStringLiteral("Ctrl(L)+Shift(L)")},
        {ShortcutRecord(0, caps | ctrl), QStringLiteral("Super+A")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.record.displayString(), c.text) << c.text.toStdString();
}

TEST(ShortcutRecordTest, KeyNames)
{
    EXPECT_EQ(shortcutKeyName(49), "Space");
    EXPECT_EQ(shortcutKeyName(10), "Key 10");
    EXPECT_EQ(shortcutKeyName(56), "Key 56");
    EXPECT_EQ(shortcutKeyName(57), "Caps Lock");
    EXPECT_EQ(shortcutKeyName(36), QStringLiteral("Return"));
    EXPECT_EQ(shortcutKeyName(123), QStringLiteral("Left"));
    EXPECT_EQ(shortcutKeyName(90), "F20");
    EXPECT_EQ(shortcutKeyName(42), "\\");
}

TEST(ShortcutRecordTest, ConstructionNormalisesListAndTapCount)
{
    EXPECT_EQ(ShortcutRecord(0, cmd, Codes{55, 55, 60}).modifierKeyCodes, Codes({55, 60}));
    EXPECT_FALSE(ShortcutRecord(0, cmd, Codes{}).modifierKeyCodes.has_value());
    EXPECT_EQ(ShortcutRecord(0, cmd, std::nullopt, false, 0).tapCount, 1);
    EXPECT_EQ(ShortcutRecord(0, cmd, std::nullopt, false, 5).tapCount, 2);
    EXPECT_EQ(ShortcutRecord(0, cmd).withTapCount(7).tapCount, 2);
    EXPECT_NE(ShortcutRecord(0, cmd), ShortcutRecord(0, cmd, Codes{55}));
    // Equal after normalisation, so equal hashes.
    EXPECT_EQ(ShortcutRecord(0, cmd, Codes{55, 55}), ShortcutRecord(0, cmd, Codes{55}));
    EXPECT_EQ(qHash(ShortcutRecord(0, cmd, Codes{55, 55})), qHash(ShortcutRecord(0, cmd, Codes{55})));
}

TEST(ShortcutRecordTest, StoredForm)
{
    const Json single = ShortcutRecord(8, cmd).toJson();
    EXPECT_FALSE(single.contains("tapCount"));
    EXPECT_FALSE(single.contains("modifierKeyCodes"));
    EXPECT_TRUE(single.contains("strictModifierOrder"));
    const ShortcutRecord full(55, cmd, Codes{55, 60}, true, 2);
    EXPECT_EQ(full.toJson()["tapCount"], 2);
    EXPECT_EQ(ShortcutRecord::decode(full.encoded()), full);

    struct Case {
        const char* json;
        std::optional<ShortcutRecord> expected;
    };
    const Case cases[] = {
        {R"({"keyCode":1,"modifierFlags":1048576})", ShortcutRecord(1, cmd)},
        {R"({"keyCode":1,"modifierFlags":1048576,"modifierKeyCodes":[55,55,60],"tapCount":5})",
         ShortcutRecord(1, cmd, Codes{55, 60}, false, 2)},
        {R"({"keyCode":1,"modifierFlags":1048576,"modifierKeyCodes":[],"tapCount":0})", ShortcutRecord(1, cmd)},
        {R"({"modifierFlags":1048576})", std::nullopt},
        {R"({"keyCode":1})", std::nullopt},
        {R"({"keyCode":"1","modifierFlags":1048576})", std::nullopt},
        {R"({"keyCode":70000,"modifierFlags":1048576})", std::nullopt},
        {R"({"keyCode":1,"modifierFlags":-1})", std::nullopt},
        {R"({"keyCode":1,"modifierFlags":0,"strictModifierOrder":1})", std::nullopt},
        {R"({"keyCode":1,"modifierFlags":0,"modifierKeyCodes":"55"})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortcutRecord::decode(QByteArray(c.json)), c.expected) << c.json;
}

TEST(ShortcutRecordTest, Normalized)
{
    EXPECT_FALSE(ShortcutRecord::normalized(ShortcutRecord(0, 0), 0x1F0000, true));
    EXPECT_FALSE(ShortcutRecord::normalized(std::nullopt, 0x1F0000, false));
    const auto plain =
        ShortcutRecord::normalized(ShortcutRecord(0, cmd | 0x800000, std::nullopt, true), 0x1F0000, true);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->modifierFlags, cmd);
    EXPECT_FALSE(plain->strictModifierOrder);
    EXPECT_TRUE(ShortcutRecord::normalized(ShortcutRecord(59, ctrl), 0x1F0000, true)->strictModifierOrder);
    EXPECT_TRUE(ShortcutRecord::normalized(ShortcutRecord(0, cmd, Codes{55}), 0x1F0000, true)->strictModifierOrder);
    EXPECT_EQ(ShortcutRecord::normalized(ShortcutRecord(0, caps | cmd), 0x1E0000, true)->modifierFlags, cmd);
}

TEST(ShortcutRecordTest, NormalizedModifierOnly)
{
    EXPECT_EQ(ShortcutRecord::normalizedModifierOnly(ShortcutRecord(55, cmd | caps, Codes{57, 55}, true, 2)),
              ShortcutRecord(55, cmd, Codes{55}, false, 1));
    EXPECT_EQ(ShortcutRecord::normalizedModifierOnly(ShortcutRecord(11, shift | ctrl)),
              ShortcutRecord(59, shift | ctrl));
    EXPECT_FALSE(ShortcutRecord::normalizedModifierOnly(ShortcutRecord(57, caps)));
    EXPECT_EQ(ShortcutRecord::normalizedModifierOnly(ShortcutRecord(60, shift)), ShortcutRecord(60, shift, Codes{60}));
    // A recorded code whose family flag is not set is dropped.
    EXPECT_EQ(ShortcutRecord::normalizedModifierOnly(ShortcutRecord(0, cmd, Codes{59, 54})),
              ShortcutRecord(54, cmd, Codes{54}));
}

TEST(ShortcutRecordTest, ModifierFlagForKeyCode)
{
    EXPECT_EQ(modifierFlagForKeyCode(54), cmd);
    EXPECT_EQ(modifierFlagForKeyCode(57), caps);
    EXPECT_EQ(modifierFlagForKeyCode(62), ctrl);
    EXPECT_FALSE(modifierFlagForKeyCode(53));
    EXPECT_EQ(allModifierKeyCodes(), Codes({55, 54, 58, 61, 56, 60, 59, 62, 57}));
}

TEST(ShortcutRecordTest, HeldModifierTracking)
{
    auto downSet = [](Codes down) { return [down](quint16 code) { return down.contains(code); }; };
    EXPECT_EQ(reconcileHeldModifierKeyCodes({}, 56, shift, downSet({56})), Codes({56}));
    EXPECT_EQ(reconcileHeldModifierKeyCodes({56}, 60, shift, downSet({56, 60})), Codes({56, 60}));
    EXPECT_EQ(reconcileHeldModifierKeyCodes({56, 60}, 60, shift, downSet({56})), Codes({56}));
    EXPECT_EQ(reconcileHeldModifierKeyCodes({56}, 56, 0, downSet({})), Codes({}));
    EXPECT_EQ(reconcileHeldModifierKeyCodes({55, 57}, 57, cmd, downSet({55})), Codes({55}));
    EXPECT_EQ(reconcileHeldModifierKeyCodes({55, 57, 3}, 0, cmd, downSet({55})), Codes({55, 57, 3}));
    // A Command already held before tracking began is filled in after the new Shift.
    EXPECT_EQ(reconcileHeldModifierKeyCodes({}, 60, shift | cmd, downSet({55, 60})), Codes({60, 55}));
}

TEST(ShortcutRecordTest, ToolbarTriggerKeys)
{
    using namespace ToolbarTriggerKeys;
    EXPECT_EQ(displayName(ToolbarTriggerKey::commandOptionControl), QStringLiteral("Super+Ctrl+Alt"));
    EXPECT_EQ(displayName(ToolbarTriggerKey::command), QStringLiteral("Ctrl"));
    EXPECT_EQ(modifierFlags(ToolbarTriggerKey::commandOptionControl), 0x1C0000u);
    EXPECT_FALSE(modifierFlags(ToolbarTriggerKey::none));
    EXPECT_EQ(displayName(ToolbarTriggerKey::none), "None");
    const auto parts = components(ToolbarTriggerKey::optionControl);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].keyCode, 59);
    EXPECT_EQ(parts[1].keyCode, 58);
    for (ToolbarTriggerKey key : allCases()) EXPECT_EQ(fromString(toString(key)), key);
    EXPECT_FALSE(fromString("shift"));
}

}  // namespace

namespace {
TEST(ShortcutRecordTest, IdentityAndPhysicalInput)
{
    EXPECT_EQ(ShortcutRecord(18, cmd, Codes{55}, true).identityKey(), "k18.m1048576.c55.s1.t1");
    EXPECT_EQ(ShortcutRecord(18, cmd).identityKey(), "k18.m1048576.cnone.s0.t1");
    const ShortcutRecord strictA(1, cmd | shift, Codes{55, 60}, true);
    const ShortcutRecord strictB(1, cmd | shift | 0x100, Codes{60, 55}, true);
    EXPECT_FALSE(strictA.matchesPhysicalInput(strictB));
    EXPECT_TRUE(strictA.matchesPhysicalInput(ShortcutRecord(1, cmd | shift, Codes{60, 55}, false)));
    EXPECT_FALSE(strictA.matchesPhysicalInput(ShortcutRecord(2, cmd | shift, Codes{55, 60}, true)));
}
}  // namespace
