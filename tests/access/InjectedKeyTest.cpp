#include "AccessFixture.h"

#include "access/InjectedShortcutEventLedger.h"
#include "access/SystemMenuItemShortcut.h"

using namespace std::chrono_literals;

namespace {

class InjectedKeyTest : public AccessTest {
protected:
    InjectedKeyTest()
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        InjectedShortcutEventLedger::shared().entries.clear();
    }
    bool consume(quint16 key, quint64 flags)
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        return InjectedShortcutEventLedger::shared().consume(key, flags, Scheduler::shared().now());
    }
    qsizetype count()
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        return InjectedShortcutEventLedger::shared().entries.size();
    }
};

TEST_F(InjectedKeyTest, StrokeIsRecordedAndPosted)
{
    postInjectedKeyStroke(8, 0x100000);
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::copy);
    EXPECT_EQ(count(), 1);
    // Bits outside the mask do not matter; other masked modifiers do.
    EXPECT_FALSE(consume(8, 0x100000 | 0x10000));  // Caps Lock on as well
    EXPECT_TRUE(consume(8, 0x100000 | 0x800000 | 0x100));
    EXPECT_FALSE(consume(8, 0x100000));
}

TEST_F(InjectedKeyTest, EntriesExpireAtExactlyAQuarterSecond)
{
    InjectedShortcutEventLedger::record(9, 0x100000);
    clock.scheduler.advance(250ms);
    EXPECT_FALSE(consume(9, 0x100000));
    EXPECT_EQ(count(), 0);

    InjectedShortcutEventLedger::record(9, 0x100000);
    clock.scheduler.advance(200ms);
    EXPECT_TRUE(consume(9, 0x100000));
}

TEST_F(InjectedKeyTest, TwoIdenticalStrokesConsumeOldestFirst)
{
    InjectedShortcutEventLedger::record(7, 0x100000);
    clock.scheduler.advance(100ms);
    InjectedShortcutEventLedger::record(7, 0x100000);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(consume(7, 0x100000));
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        ASSERT_EQ(InjectedShortcutEventLedger::shared().entries.size(), 1);
        EXPECT_EQ(InjectedShortcutEventLedger::shared().entries[0].expiresAt, Scheduler::shared().now().addMSecs(250));
    }
    clock.scheduler.advance(200ms);  // the first would have expired by now, the second has not
    EXPECT_TRUE(consume(7, 0x100000));
}

TEST_F(InjectedKeyTest, MenuShortcutsArePostedUnrecorded)
{
    postSystemMenuItemShortcut(SystemMenuItem::editMenu);
    EXPECT_TRUE(keys().posted().isEmpty());
    postSystemMenuItemShortcut(SystemMenuItem::paste);
    postSystemMenuItemShortcut(SystemMenuItem::cut);
    ASSERT_EQ(keys().posted().size(), 2);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::paste);
    EXPECT_EQ(keys().posted()[1].chord, SystemChord::cut);
    EXPECT_EQ(count(), 0);
}

TEST_F(InjectedKeyTest, EditChordsGoByCharacterOtherStrokesByPosition)
{
    postInjectedKeyStroke(7, 0x100000);
    postInjectedKeyStroke(51, 0);
    postInjectedKeyStroke(7, 0x100000 | 0x20000);
    ASSERT_EQ(keys().posted().size(), 3);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::cut);
    EXPECT_FALSE(keys().posted()[1].chord);
    EXPECT_FALSE(keys().posted()[2].chord);
    EXPECT_EQ(count(), 3);
}

TEST_F(InjectedKeyTest, StrokeIsRecordedEvenWhenPostingIsUnavailable)
{
    keys().setAvailable(false);
    postInjectedKeyStroke(51, 0);
    EXPECT_EQ(count(), 1);
}

}  // namespace
