#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "settings/UnreadableSettingValue.h"

TEST(UnreadableStoredList, IsCopiedAsideBeforeTheNextSaveReplacesIt)
{
    SettingsFixture f;
    auto& p = f.prefs();
    // One entry lacks "isEnabled": the whole list reads as empty.
    const QByteArray broken(R"([{"title":"Built-in","actions":[{"id":"a"},{"id":"b","isEnabled":true}]}])");
    for (const char* key : {"actionSections", "builtInActionClones", "keyboardShortcutRelayActions"})
        f.suite->set(QString::fromLatin1(key), broken);

    EXPECT_TRUE(p.actionSections().isEmpty());
    EXPECT_TRUE(p.builtInActionClones().isEmpty());
    EXPECT_TRUE(p.keyboardShortcutRelayActions().isEmpty());
    for (const char* key : {"actionSections", "builtInActionClones", "keyboardShortcutRelayActions"})
        EXPECT_EQ(f.suite->object(unreadableSettingValueKey(QString::fromLatin1(key))).toByteArray(), broken) << key;

    p.setActionSections({{"Built-in", {{"c", true, true}}}});
    EXPECT_EQ(p.actionSections().size(), 1);
    f.suite->set(QStringLiteral("actionSections"), QByteArray("[{}]"));
    EXPECT_TRUE(p.actionSections().isEmpty());
    EXPECT_EQ(f.suite->object(QStringLiteral("actionSections.unreadable")).toByteArray(), broken)
        << "the first copy is the one kept";
}
