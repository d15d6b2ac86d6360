#include "ActionsTestSupport.h"

#include "actions/ClonedBuiltInAction.h"
#include "actions/MultiSearchAction.h"
#include "actions/SendKeyboardShortcutAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "foundation/NotificationCenter.h"

using namespace std::chrono_literals;

namespace {
const QStringList builtInOrder{actionID("cut"),
                               actionID("copy"),
                               actionID("paste"),
                               actionID("install_extension_from_text"),
                               actionID("multisearch"),
                               actionID("show_in_finder"),
                               actionID("copy_file_path"),
                               actionID("install_extension_from_file"),
                               actionID("system_share"),
                               actionID("airdrop"),
                               actionID("download_file"),
                               actionID("open_file_with_app"),
                               actionID("compress_image"),
                               actionID("convert_image_format"),
                               actionID("remove_image_background"),
                               actionID("compress_video"),
                               actionID("openlink"),
                               actionID("translate")};

BuiltInActionCloneConfig clone(const QString& id, const QString& source, double createdAt)
{
    return BuiltInActionCloneConfig{id, source, QStringLiteral("Clone ") + id, createdAt, std::nullopt};
}

KeyboardShortcutRelayActionConfig relay(const QString& id, double createdAt)
{
    KeyboardShortcutRelayActionConfig config;
    config.id = id;
    config.outputShortcut = ShortcutRecord(8, 0x100000);
    config.createdAt = createdAt;
    return config;
}

// An action whose availability test answers only after a long time.
class HangingAction : public QuivyxAction {
public:
    QString identifier() const override { return actionID("hanging"); }
    QString title() const override { return QStringLiteral("Hanging"); }
    std::optional<QString> iconName() const override { return std::nullopt; }
    QString actionDescription() const override { return {}; }
    QCoro::Task<void> perform(ActionContext) override { co_return; }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext) override
    {
        co_await Scheduler::shared().sleep(3600s);
        co_return ActionAvailability{true, true};
    }
};
}  // namespace

TEST_F(ActionsTest, OrderedListWithoutSavedOrderIsBuiltInsThenClonesThenRelaysAndReloadPersistsSections)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    preferences.setBuiltInActionClones({clone(QStringLiteral("b"), actionID("copy"), 20),
                                        clone(QStringLiteral("a"), actionID("multisearch"), 10),
                                        clone(QStringLiteral("relayclone"), actionID("send_keyboard_shortcut"), 5),
                                        clone(QStringLiteral("ghost"), actionID("nothing"), 6)});
    preferences.setKeyboardShortcutRelayActions({relay(QStringLiteral("r2"), 2), relay(QStringLiteral("r1"), 1)});
    // Those stores announce their change and the engine completes the orders: start from none.
    for (const char* key : {"actionSections", "builtInActionSortOrder", "builtInTextActionSortOrder",
                            "builtInFileActionSortOrder", "builtInShortcutActionSortOrder"})
        preferences.userDefaults.remove(QString::fromLatin1(key));

    QStringList expected = builtInOrder;
    expected << QStringLiteral("com.Quivyx.actions.clone.a") << QStringLiteral("com.Quivyx.actions.clone.b")
             << QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.r1")
             << QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.r2");
    EXPECT_EQ(identifiers(engine.allActionsInOrder()), expected);

    // The clone of a configurable action runs a configured copy under the clone's identifier.
    const auto clones = engine.cloneActions();
    ASSERT_EQ(clones.size(), 2);
    const auto* search = dynamic_cast<const MultiSearchAction*>(clones[0]->sourceAction().get());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->configurationActionIdentifier(), QStringLiteral("com.Quivyx.actions.clone.a"));
    EXPECT_EQ(clones[1]->sourceAction(), engine.builtInActions[1]);

    int preferenceChanges = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.Quivyx.actionPreferencesDidChange"), [&](const Notification&) { ++preferenceChanges; });
    engine.reloadActions();
    EXPECT_EQ(preferenceChanges, 1);
    const QList<ActionSection> sections = preferences.actionSections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, QStringLiteral("Built-in"));
    EXPECT_EQ(sections[0].actions.size(), expected.size());
    EXPECT_EQ(sections[1].title, QStringLiteral("Plugins"));
    EXPECT_EQ(preferences.builtInActionSortOrderOfCategory(BuiltInActionCategory::shortcut),
              (QStringList{QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.r1"),
                           QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.r2")}));
    EXPECT_EQ(preferences.builtInActionSortOrderOfCategory(BuiltInActionCategory::file).size(), 11);

    engine.reloadActions();
    EXPECT_EQ(preferenceChanges, 1) << "a second reload changes nothing";
    NotificationCenter::defaultCenter().removeObserver(token);

    // A category order that lost an identifier gets it back at its end.
    QStringList text = preferences.builtInActionSortOrderOfCategory(BuiltInActionCategory::text);
    text.removeAll(actionID("cut"));
    preferences.setBuiltInActionSortOrderOfCategory(text, BuiltInActionCategory::text, false);
    engine.reloadActions();
    EXPECT_EQ(preferences.builtInActionSortOrderOfCategory(BuiltInActionCategory::text).last(), actionID("cut"));
}

TEST_F(ActionsTest, SavedOrderPutsItsActionsFirstAndSkipsUnknownOnes)
{
    PreferencesManager::shared().setBuiltInActionSortOrder(
        {actionID("paste"), QStringLiteral("com.Quivyx.actions.gone"), actionID("cut")}, false);
    const QStringList ids = identifiers(engine.allActionsInOrder());
    ASSERT_EQ(ids.size(), 18);
    EXPECT_EQ(ids.mid(0, 3), (QStringList{actionID("paste"), actionID("cut"), actionID("copy")}));
}

TEST_F(ActionsTest, CloneCycleAndMissingSourceBuildNoAction)
{
    PreferencesManager::shared().setBuiltInActionClones(
        {clone(QStringLiteral("x"), QStringLiteral("com.Quivyx.actions.clone.y"), 1),
         clone(QStringLiteral("y"), QStringLiteral("com.Quivyx.actions.clone.x"), 2)});
    EXPECT_EQ(CloneRegistry::resolve(QStringLiteral("com.Quivyx.actions.clone.x")),
              QStringLiteral("com.Quivyx.actions.clone.x"));
    EXPECT_TRUE(engine.cloneActions().isEmpty());
}

struct ContextualCase {
    const char* name;
    TextContent selection;
    std::function<void()> settings;
    QStringList expected;
};

TEST_F(ActionsTest, ContextualActionsFollowContentKindsSettingsAndLists)
{
    const QString pdf = QStringLiteral("/tmp/report.PDF");
    auto fileSelection = [&] {
        TextContent content;
        content.selectedFileURLs = {QUrl::fromLocalFile(pdf)};
        content.textRole = SelectionTextRole::fileReference;
        return content;
    };
    auto section = [](QList<ActionPreference> entries) {
        PreferencesManager::shared().setActionSections({ActionSection{QStringLiteral("Built-in"), entries}});
    };
    const std::vector<ContextualCase> cases{
        {"plain text",
         textSelection(QStringLiteral("hello"), true, true),
         [] {},
         {actionID("cut"), actionID("copy"), actionID("paste"), actionID("multisearch")}},
        {"a link is a context match and comes first",
         textSelection(QStringLiteral("see https://example.com/")),
         [] {},
         {actionID("openlink"), actionID("copy"), actionID("multisearch")}},
        {"blank text: only copy (untrimmed)", textSelection(QStringLiteral("   ")), [] {}, {actionID("copy")}},
        {"disabled action",
         textSelection(QStringLiteral("hello")),
         [&] {
             section({{actionID("copy"), false, true}});
         },
         {actionID("multisearch")}},
        {"hidden from the toolbar",
         textSelection(QStringLiteral("hello")),
         [&] {
             section({{actionID("multisearch"), true, false}});
         },
         {actionID("copy")}},
        {"global list orders and hidden flag does not apply",
         textSelection(QStringLiteral("hello"), false, true),
         [&] {
             section({{actionID("multisearch"), true, false}});
             AppConfigManager::shared().globalConfig.toolbar.actionIDs =
                 QStringList{actionID("multisearch"), actionID("paste"), actionID("openlink")};
         },
         {actionID("multisearch"), actionID("paste")}},
        {"global list never brings back a disabled action",
         textSelection(QStringLiteral("hello")),
         [&] {
             section({{actionID("copy"), false, true}});
             AppConfigManager::shared().globalConfig.toolbar.actionIDs =
                 QStringList{actionID("copy"), actionID("multisearch")};
         },
         {actionID("multisearch")}},
        {"a file offers only file actions, none registered yet", fileSelection(), [] {}, {}},
        {"file rule wins over the global list",
         fileSelection(),
         [&] {
             FileExtensionToolbarActionsSettings rules;
             rules.rules = {FileExtensionToolbarActionRule{
                 {QStringLiteral("pdf")}, {QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.k")}}};
             PreferencesManager::shared().setFileExtensionToolbarActionsSettings(rules);
             AppConfigManager::shared().globalConfig.toolbar.actionIDs = QStringList{actionID("copy")};
             auto config = relay(QStringLiteral("k"), 1);
             PreferencesManager::shared().setKeyboardShortcutRelayActions({config});
         },
         {QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.k")}},
    };
    for (const ContextualCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettings();
        c.settings();
        EXPECT_EQ(identifiers(run(engine.contextualActions(c.selection))), c.expected);
    }
}

TEST_F(ActionsTest, AvailabilityTestThatDoesNotAnswerWithinOneSecondCountsAsNotAvailable)
{
    engine.builtInActions.prepend(std::make_shared<HangingAction>());
    auto task = engine.contextualActions(textSelection(QStringLiteral("hello")));
    clock.scheduler.advance(999ms);
    EXPECT_FALSE(task.isReady());
    clock.scheduler.advance(2ms);
    EXPECT_EQ(identifiers(awaitTask(std::move(task))), (QStringList{actionID("copy"), actionID("multisearch")}));
    // Its late answer is dropped and its test ends: nothing of it stays behind.
    clock.scheduler.advance(3600s);
    QCoreApplication::processEvents();
}

TEST_F(ActionsTest, PendingRecognitionSelectionSkipsTestsCutAndPaste)
{
    TextContent pending;
    pending.source = SelectionSource::ocr;
    pending.pendingOCRRegion = QRectF(0, 0, 10, 10);
    pending.pendingOCRResponseKinds = {OCRTriggerResponseKind::recognizedText};
    PreferencesManager::shared().setKeyboardShortcutRelayActions({relay(QStringLiteral("k"), 1)});
    const QStringList ids = identifiers(run(engine.contextualActions(pending)));
    EXPECT_FALSE(ids.contains(actionID("cut")));
    EXPECT_FALSE(ids.contains(actionID("paste")));
    EXPECT_TRUE(ids.contains(actionID("translate"))) << "offered before recognition, without a test";
    EXPECT_TRUE(ids.contains(QStringLiteral("com.Quivyx.actions.send_keyboard_shortcut.k")));
    EXPECT_FALSE(ids.contains(actionID("compress_image")));
}
