#include "ActionsTestSupport.h"

#include "access/InjectedShortcutEventLedger.h"
#include "actions/MultiSearchAction.h"
#include "actions/SendKeyboardShortcutAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"

namespace {
SearchEngine engineWith(const char* id, const char* templateText)
{
    return SearchEngine{QString::fromLatin1(id), QStringLiteral("Engine"), QString::fromLatin1(templateText)};
}

QStringList openedURLs(FakeWorkspace& workspace)
{
    QStringList urls;
    for (const auto& request : workspace.openRequests())
        for (const QUrl& url : request.urls) urls << url.toString(QUrl::FullyEncoded);
    return urls;
}

KeyboardShortcutRelayActionConfig relayOf(const ShortcutRecord& shortcut)
{
    KeyboardShortcutRelayActionConfig config;
    config.id = QStringLiteral("k");
    config.outputShortcut = shortcut;
    config.createdAt = 1;
    return config;
}

KeyEventSpec down(quint16 key, quint64 flags, quint32 pause = 1000)
{
    return {key, true, flags, pause};
}
KeyEventSpec up(quint16 key, quint64 flags, quint32 pause = 1000)
{
    return {key, false, flags, pause};
}
constexpr quint64 command = 0x100000, control = 0x40000, shift = 0x20000, option = 0x80000, capsLock = 0x10000;
}  // namespace

TEST(MultiSearchQuery, EncodesLikeAUrlQueryKeepingAmpersandPlusAndEquals)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("a b"), QStringLiteral("a%20b")},
        {QStringLiteral("x&y+z=1"), QStringLiteral("x&y+z=1")},
        {QStringLiteral("100%s #1"), QStringLiteral("100%25s%20%231")},
        {QStringLiteral("naïve 日本"), QStringLiteral("na%C3%AFve%20%E6%97%A5%E6%9C%AC")},
        {QStringLiteral("a/b?c:d@e"), QStringLiteral("a/b?c:d@e")},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(MultiSearchAction::encodedQuery(text), encoded) << text.toStdString();

    const QList<QUrl> urls =
        MultiSearchAction::searchURLs({engineWith("1", "https://a.example/?q=%s&again=%s"),
                                       engineWith("2", "no template"), engineWith("3", "https://b.example/search")},
                                      QStringLiteral("50%s"));
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toString(QUrl::FullyEncoded), QStringLiteral("https://a.example/?q=50%25s&again=50%25s"));
    EXPECT_EQ(urls[1].toString(QUrl::FullyEncoded), QStringLiteral("https://b.example/search"));
}

TEST_F(ActionsTest, MultiSearchOpensSelectedEnginesInListOrderAndAClonesOwnSelection)
{
    const QString first = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
    const QString second = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");
    const QString third = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000003");
    PreferencesManager& preferences = PreferencesManager::shared();
    preferences.setAvailableSearchEngines(
        {SearchEngine{first, QStringLiteral("One"), QStringLiteral("https://one.example/?q=%s")},
         SearchEngine{second, QStringLiteral("Two"), QStringLiteral("https://two.example/%s")},
         SearchEngine{third, QStringLiteral("Three"), QStringLiteral("https://three.example/?q=%s")}});
    preferences.setSelectedSearchEngineIDs({third, first});
    engine.reloadActions();
    perform(actionID("multisearch"), textSelection(QStringLiteral("a b")));
    EXPECT_EQ(openedURLs(platform.workspace()), (QStringList{QStringLiteral("https://one.example/?q=a%20b"),
                                                             QStringLiteral("https://three.example/?q=a%20b")}));

    BuiltInActionCloneConfig clone{QStringLiteral("c"), actionID("multisearch"), QStringLiteral("None"), 1,
                                   BuiltInActionConfiguration{MultiSearchActionConfiguration{{}, {}}}};
    preferences.setBuiltInActionClones({clone});
    engine.reloadActions();
    perform(QStringLiteral("com.Quivyx.actions.clone.c"), textSelection(QStringLiteral("a b")));
    EXPECT_EQ(openedURLs(platform.workspace()).size(), 2) << "a clone that selects no engine opens nothing";
}

TEST(RelayKeySequence, ModifierOnlyShortcutsPressInOrderAndReleaseInReverse)
{
    using Event = KeyboardShortcutRelayKeyEvent;
    struct Case {
        const char* name;
        quint16 key;
        quint64 flags;
        std::optional<QList<quint16>> codes;
        std::optional<QList<Event>> expected;
    };
    const std::vector<Case> cases{
        {"left command", 55, command, std::nullopt, QList<Event>{{55, true, command}, {55, false, 0}}},
        {"control then command", 55, control | command, QList<quint16>{59, 55},
         QList<Event>{{59, true, control}, {55, true, control | command}, {55, false, control}, {59, false, 0}}},
        {"duplicates and unset flags dropped", 55, command, QList<quint16>{55, 55, 58},
         QList<Event>{{55, true, command}, {55, false, 0}}},
        {"two shift keys share one flag", 60, shift, QList<quint16>{56, 60},
         QList<Event>{{56, true, shift}, {60, true, shift}, {60, false, 0}, {56, false, 0}}},
        {"shift key without its flag", 56, 0, std::nullopt, std::nullopt},
        {"empty present list", 55, command, QList<quint16>{}, std::nullopt},
        {"not a modifier", 8, command, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Event::modifierOnlySequence(c.key, c.flags, c.codes), c.expected) << c.name;
}

TEST_F(ActionsTest, RelayTypesItsShortcutRecordsTheLedgerAndRepeatsADoubleTap)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        InjectedShortcutEventLedger::shared().entries.clear();
    }
    preferences.setKeyboardShortcutRelayActions({relayOf(ShortcutRecord(8, command))});
    engine.reloadActions();
    const QString id = QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.k");
    perform(id, textSelection(QString()));
    EXPECT_EQ(platform.keyPoster().postedEvents(), (QList<KeyEventSpec>{down(8, command), up(8, command, 0)}));
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        EXPECT_TRUE(InjectedShortcutEventLedger::shared().consume(8, command, Scheduler::shared().now()));
    }

    platform.keyPoster().clear();
    preferences.setKeyboardShortcutRelayActions({relayOf(ShortcutRecord(55, command, std::nullopt, false, 2))});
    engine.reloadActions();
    perform(id, textSelection(QString()));
    EXPECT_EQ(platform.keyPoster().postedEvents(),
              (QList<KeyEventSpec>{down(55, command), up(55, 0, 10000), down(55, command), up(55, 0, 0)}));
    std::lock_guard guard(InjectedShortcutEventLedger::lock());
    EXPECT_FALSE(InjectedShortcutEventLedger::shared().consume(55, command, Scheduler::shared().now()))
        << "a modifier-only sequence is not recorded";
}

TEST_F(ActionsTest, RelayOfAPasteShortcutIsOfferedOnlyWhereThePasteCanGo)
{
    struct Case {
        quint64 flags;
        bool canPaste;
        bool available;
    };
    const std::vector<Case> cases{{command, false, false},          {command, true, true},
                                  {command | shift, false, false},  {command | option, false, false},
                                  {command | control, false, true}, {command | capsLock, false, true}};
    for (const Case& c : cases) {
        SendKeyboardShortcutAction relay(relayOf(ShortcutRecord(9, c.flags)));
        TextContent content;
        content.canPaste = c.canPaste;
        EXPECT_EQ(run(relay.isAvailable(ActionContext::make(content))).isAvailable, c.available) << c.flags;
    }
    setTrusted(false);
    SendKeyboardShortcutAction relay(relayOf(ShortcutRecord(8, command)));
    EXPECT_FALSE(run(relay.isAvailable(ActionContext::make(TextContent{}))).isAvailable);
}
