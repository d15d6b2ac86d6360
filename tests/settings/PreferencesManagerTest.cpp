#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QThreadPool>

#include "SettingsTestSupport.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Json.h"
#include "settings/RecordCoding.h"
#include "settings/ShortcutFlags.h"

using namespace ShortcutFlags;

namespace {

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using Codes = QList<quint16>;

QByteArray json(const char* text)
{
    return QByteArray(text);
}

TEST(PreferencesNotifications, EachSetterPostsItsNames)
{
    SettingsFixture f;
    auto& p = f.prefs();
    NotificationRecorder rec;
    const QStringList trigger = {N::triggerSettingsDidChange};
    const QStringList triggerTranslate = {N::triggerSettingsDidChange, N::translatePreferencesDidChange};
    struct Case {
        const char* name;
        std::function<void()> write;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"master switch", [&] { p.setValue(Settings::isQuivyxEnabled, true); }, {N::tarnelStateDidChange}},
        {"show shortcut", [&] { p.setValue(Settings::toolbarShowShortcut, true); }, {N::toolbarLayoutDidChange}},
        {"size mode",
         [&] { p.setValue(Settings::toolbarSizeMode, ToolbarSizeMode::compact); },
         {N::toolbarLayoutDidChange}},
        {"material", [&] { p.setValue(Settings::toolbarUsesMaterialBackground, false); }, {N::toolbarThemeDidChange}},
        {"accent",
         [&] { p.setValue(Settings::toolbarAccentColor, QStringLiteral("#zz")); },
         {N::toolbarThemeDidChange}},
        {"corner", [&] { p.setToolbarCornerStyle(ToolbarCornerStyle::makeCustom(9)); }, {N::toolbarThemeDidChange}},
        {"ocr switch", [&] { p.setValue(Settings::isOCRTriggerEnabled, true); }, trigger},
        {"ocr translate", [&] { p.setValue(Settings::isOCRAutoTranslateEnabled, false); }, triggerTranslate},
        {"ocr target", [&] { p.setOCRTranslateTargetLanguage({"de_DE"}); }, triggerTranslate},
        {"ocr toolbar ids",
         [&] { p.setOCRToolbarActionIDs(std::nullopt); },
         {N::triggerSettingsDidChange, N::actionPreferencesDidChange}},
        {"storage limit",
         [&] { p.setValue(Settings::clipboardHistoryStorageLimit, qint64(200)); },
         {N::clipboardHistoryStorageLimitDidChange}},
        {"plain text",
         [&] { p.setValue(Settings::clipboardHistoryPasteAsPlainText, false); },
         {N::clipboardHistoryPasteboardPreferencesDidChange}},
        {"click action",
         [&] {
             p.setClipboardHistoryClickAction(ClipboardHistoryClickAction::useQuivyx,
                                              Settings::clipboardHistoryImageClickAction);
         },
         {N::clipboardHistoryClickActionsDidChange}},
        {"pause", [&] { p.setPauseToggleShortcut(std::nullopt); }, {N::pauseToggleShortcutDidChange}},
        {"extension", [&] { p.setExtensionShortcuts({}); }, {N::extensionShortcutsDidChange}},
        {"app rules", [&] { p.setAppRules({}); }, {N::disabledAppRulesDidChange}},
        {"translate source", [&] { p.setTranslateSourceLanguage({"en_US"}); }, {N::translatePreferencesDidChange}},
        {"translate clipboard",
         [&] { p.setValue(Settings::translateGlobalShortcutUsesClipboard, true); },
         {N::translatePreferencesDidChange}},
        {"cloud sync on", [&] { p.setCloudSyncEnabled(true); }, {N::cloudSyncPreferenceDidChange}},
        {"cloud sync again", [&] { p.setCloudSyncEnabled(true); }, {}},
        {"sections", [&] { p.setActionSections({}); }, {N::actionPreferencesDidChange}},
        {"open with", [&] { p.setOpenFileWithAppSettings({}); }, {N::actionPreferencesDidChange}},
        {"image settings", [&] { p.setImageCompressionSettings(ImageCompressionSettings::defaultSettings()); }, {}},
        {"relays",
         [&] { p.setKeyboardShortcutRelayActions({}); },
         {N::keyboardShortcutRelayDidChange, N::actionPreferencesDidChange, N::appConfigDidChange}},
        {"sort mode",
         [&] { p.setInstalledPluginSortMode(InstalledPluginSortMode::custom, true); },
         {N::pluginSortOrderDidChange}},
        {"sort mode again", [&] { p.setInstalledPluginSortMode(InstalledPluginSortMode::custom, true); }, {}},
        {"edge launcher",
         [&] { p.setEdgeLauncherConfiguration(p.edgeLauncherConfiguration()); },
         {N::edgeLauncherConfigurationDidChange}},
        {"file drag clear", [&] { p.clearFileDragTriggerShortcut(); }, trigger},
        {"drag config", [&] { p.setGlobalDragTriggerConfig(DragTriggerConfig::defaultConfiguration()); }, trigger},
        {"paste app rules", [&] { p.setClipboardHistoryCombinedPasteAppRules({}); }, trigger},
        {"combined paste", [&] { p.setClipboardHistoryCombinedPasteActions({}); }, trigger},
        {"language", [&] { p.setAppLanguageIdentifier(QStringLiteral("xx")); }, {N::appLanguageDidChange}},
        {"appearance", [&] { p.setAppAppearanceMode(AppAppearanceMode::dark); }, {N::appAppearanceModeDidChange}},
    };
    for (const Case& c : cases) {
        rec.clear();
        c.write();
        EXPECT_EQ(rec.names, c.expected) << c.name;
    }
    // Writing the same value again still posts (only the cloud-sync switches compare).
    rec.clear();
    p.setValue(Settings::isQuivyxEnabled, true);
    p.setValue(Settings::isQuivyxEnabled, true);
    EXPECT_EQ(rec.names.size(), 2);
}

TEST(PreferencesNotifications, ShowFlagsKeepAnIconOrATitle)
{
    SettingsFixture f;
    auto& p = f.prefs();
    NotificationRecorder rec;
    p.setValue(Settings::toolbarShowText, false);  // icon still on: allowed
    EXPECT_FALSE(p.value(Settings::toolbarShowText));
    rec.clear();
    p.setValue(Settings::toolbarShowIcon, false);  // would hide both: ignored
    EXPECT_TRUE(p.value(Settings::toolbarShowIcon));
    EXPECT_TRUE(rec.names.isEmpty());
    p.setValue(Settings::toolbarShowIcon, true);
    EXPECT_EQ(rec.names, QStringList({N::toolbarLayoutDidChange}));
}

TEST(PreferencesStartUp, CornerStyleIsWrittenOnlyWhenAbsent)
{
    SettingsFixture f;
    EXPECT_EQ(f.prefs().toolbarCornerStyle(), ToolbarCornerStyle::makePreset(ToolbarCornerStyle::Preset::rounded));
    EXPECT_EQ(f.suite->object(K::toolbarCornerStyle).toByteArray(), json("{\"preset\":\"rounded\"}"));

    SettingsFixture g;
    g.suite->set(K::toolbarCornerStyle, json("not json"));
    g.prefs();
    EXPECT_EQ(g.suite->object(K::toolbarCornerStyle).toByteArray(), json("not json"));
    EXPECT_EQ(g.prefs().toolbarCornerStyle(), ToolbarCornerStyle::makePreset(ToolbarCornerStyle::Preset::rounded));
}

TEST(PreferencesStartUp, LegacyRelayShortcutBecomesOneRelayAction)
{
    SettingsFixture f;
    f.suite->set(K::keyboardShortcutRelayShortcut, ShortcutRecord(36, cmd | 0x800000).encoded());
    const auto relays = f.prefs().keyboardShortcutRelayActions();
    ASSERT_EQ(relays.size(), 1);
    EXPECT_EQ(relays[0].outputShortcut->modifierFlags, cmd);
    EXPECT_EQ(relays[0].outputShortcut->keyCode, 36);
    EXPECT_EQ(relays[0].displayName, QString());
    EXPECT_EQ(relays[0].id, relays[0].id.toLower());
    EXPECT_FALSE(f.suite->hasStoredValue(K::keyboardShortcutRelayShortcut));

    // With relays present the leftover is neither migrated nor removed.
    SettingsFixture g;
    KeyboardShortcutRelayActionConfig existing;
    existing.id = "r1";
    existing.createdAt = 1;
    g.suite->set(K::keyboardShortcutRelayActions, RecordCoding::encode(RecordCoding::encodeList(QList{existing})));
    g.suite->set(K::keyboardShortcutRelayShortcut, ShortcutRecord(36, cmd).encoded());
    EXPECT_EQ(g.prefs().keyboardShortcutRelayActions().size(), 1);
    EXPECT_TRUE(g.suite->hasStoredValue(K::keyboardShortcutRelayShortcut));

    // An undecodable legacy value stays where it is.
    SettingsFixture h;
    h.suite->set(K::keyboardShortcutRelayShortcut, json("{}"));
    EXPECT_TRUE(h.prefs().keyboardShortcutRelayActions().isEmpty());
    EXPECT_TRUE(h.suite->hasStoredValue(K::keyboardShortcutRelayShortcut));
}

TEST(PreferencesStartUp, PinnedMenuItemsMigration)
{
    const QStringList five = {"com.Quivyx.actions.translate", "com.Quivyx.preferences.menuItem.builtInTextActions",
                              "com.Quivyx.preferences.menuItem.pluginStore", "com.Quivyx.preferences.menuItem.general",
                              "com.Quivyx.preferences.menuItem.guide"};
    {
        SettingsFixture f;
        f.suite->set(K::pinnedPlugins,
                     QStringList{"x", "com.Quivyx.menu.panel.clipboardHistory", "com.Quivyx.actions.translate"});
        f.suite->set(K::defaultPinnedPreferenceMenuItemsVersion, qint64(3));
        auto& p = f.prefs();
        EXPECT_EQ(p.pinnedPlugins(), QStringList({"x", "com.Quivyx.actions.translate"}) + five.mid(1));
        EXPECT_EQ(p.value(Settings::defaultPinnedPreferenceMenuItemsVersion), 4);
        const auto shortcut = p.extensionShortcuts().value("com.Quivyx.preferences.menuItem.general");
        EXPECT_EQ(shortcut, ShortcutRecord(43, cmd));
    }
    {
        SettingsFixture f;
        f.suite->set(K::pinnedPlugins, QStringList{"com.Quivyx.menu.panel.clipboardHistory", "y"});
        f.suite->set(K::defaultPinnedPreferenceMenuItemsVersion, qint64(4));
        QMap<QString, ShortcutRecord> own = {{"com.Quivyx.preferences.menuItem.general", ShortcutRecord(1, ctrl)}};
        Json shortcuts = Json::object();
        shortcuts["com.Quivyx.preferences.menuItem.general"] = ShortcutRecord(1, ctrl).toJson();
        f.suite->set(K::extensionShortcuts, RecordCoding::encode(shortcuts));
        auto& p = f.prefs();
        EXPECT_EQ(p.pinnedPlugins(), QStringList({"y"}));
        EXPECT_EQ(p.extensionShortcuts().value("com.Quivyx.preferences.menuItem.general"), ShortcutRecord(1, ctrl));
    }
}

TEST(PreferencesStore, SavePinnedPluginsDropsEmptyAndRepeated)
{
    SettingsFixture f;
    auto& p = f.prefs();
    f.suite->set(K::pinnedPlugins, QStringList{"z"});
    NotificationRecorder rec;
    EXPECT_TRUE(p.savePinnedPlugins({"a", "", "b", "a"}, true));
    EXPECT_EQ(p.pinnedPlugins(), QStringList({"a", "b"}));
    EXPECT_EQ(rec.names, QStringList({N::pluginPinStateDidChange, N::pluginSortOrderDidChange}));
    EXPECT_FALSE(p.savePinnedPlugins({"a", "b"}, true));
}

TEST(PreferencesStore, ShortcutAccessorsAndClearedFlags)
{
    SettingsFixture f;
    auto& p = f.prefs();
    EXPECT_EQ(p.clipboardHistoryShowShortcut(), ShortcutRecord(55, cmd, Codes{55}, true));
    EXPECT_EQ(p.clipboardHistoryQuickPasteModifier(), ShortcutRecord(59, ctrl, Codes{59}, false));
    EXPECT_EQ(p.fileDragTriggerShortcut(), ShortcutRecord(55, cmd, Codes{55}, false));
    EXPECT_EQ(p.ocrTriggerShortcut(), ShortcutRecord(59, ctrl, Codes{59}, true));

    p.setClipboardHistoryShowShortcut(std::nullopt);
    EXPECT_FALSE(p.clipboardHistoryShowShortcut());
    p.setFileDragTriggerShortcut(std::nullopt);
    EXPECT_EQ(p.fileDragTriggerShortcut(), PreferencesManager::defaultFileDragTriggerShortcut());
    p.clearFileDragTriggerShortcut();
    EXPECT_FALSE(p.fileDragTriggerShortcut());

    p.setClipboardHistoryQuickPasteModifier(ShortcutRecord(57, ShortcutRecord::capsLockFlag));
    EXPECT_FALSE(f.suite->hasStoredValue(K::clipboardHistoryQuickPasteModifier));
    EXPECT_FALSE(p.clipboardHistoryQuickPasteModifier());
    f.suite->set(K::isClipboardHistoryQuickPasteModifierCleared, false);
    f.suite->set(K::clipboardHistoryQuickPasteModifier, ShortcutRecord(11, ShortcutRecord::shiftFlag).encoded());
    EXPECT_EQ(p.clipboardHistoryQuickPasteModifier(), ShortcutRecord(56, ShortcutRecord::shiftFlag));

    p.setExtensionShortcut(ShortcutRecord(0, 0), "plain");
    p.setExtensionShortcut(ShortcutRecord(0, cmd | 0x800000, Codes{55, 55}), "mixed");
    EXPECT_EQ(p.extensionShortcuts().value("plain"), ShortcutRecord(0, 0));
    EXPECT_EQ(p.extensionShortcuts().value("mixed"), ShortcutRecord(0, cmd, Codes{55}, true));

    f.suite->set(K::clipboardTriggerShortcut, QStringLiteral("garbage"));
    EXPECT_FALSE(p.clipboardTriggerShortcut());
    EXPECT_FALSE(f.suite->hasStoredValue(K::clipboardTriggerShortcut));
    p.setClipboardTriggerShortcut(std::nullopt);
    EXPECT_FALSE(p.clipboardTriggerShortcut());
    EXPECT_TRUE(f.suite->hasStoredValue(K::clipboardTriggerShortcut));
}

// Over a value already stored: a record with a non-finite number leaves it (some setters still
// post), an absent shortcut is stored as null or removes the key.
TEST(PreferencesStore, UnencodableAndEmptyRecordValues)
{
    DragTriggerConfig drag = DragTriggerConfig::defaultConfiguration();
    drag.minimumDragDistance = qQNaN();
    EdgeLauncherConfiguration edge;
    edge.appearance.affordanceThickness = qInf();
    BuiltInActionIconCustomization icon;
    icon.iconName = QStringLiteral("star");
    icon.iconScale = qQNaN();
    const QVariant seed(json("seed"));
    const QStringList trigger = {N::triggerSettingsDidChange};
    struct Case {
        const char* name;
        QString key;
        std::function<void(PreferencesManager&)> write;
        QVariant stored;
        QStringList posted;
    };
    const QList<Case> cases = {
        {"corner",
         K::toolbarCornerStyle,
         [](auto& p) { p.setToolbarCornerStyle(ToolbarCornerStyle::makeCustom(qQNaN())); },
         seed,
         {}},
        {"drag", K::globalDragTriggerConfig, [&](auto& p) { p.setGlobalDragTriggerConfig(drag); }, seed, trigger},
        {"edge", K::edgeLauncherConfiguration, [&](auto& p) { p.setEdgeLauncherConfiguration(edge); }, seed, {}},
        {"icons",
         K::builtInActionIconCustomizations,
         [&](auto& p) {
             p.setBuiltInActionIconCustomizations({{"a", icon}});
         },
         seed,
         {N::actionPreferencesDidChange, N::appConfigDidChange}},
        {"pause",
         K::pauseToggleShortcut,
         [](auto& p) { p.setPauseToggleShortcut(std::nullopt); },
         QVariant(json("null")),
         {N::pauseToggleShortcutDidChange}},
        {"basic panel", K::basicPanelTriggerShortcut, [](auto& p) { p.setBasicPanelTriggerShortcut(std::nullopt); },
         QVariant(), trigger},
    };
    for (const Case& c : cases) {
        SettingsFixture f;
        f.suite->set(c.key, seed);
        auto& p = f.prefs();
        NotificationRecorder rec;
        c.write(p);
        EXPECT_EQ(f.suite->object(c.key), c.stored) << c.name;
        EXPECT_EQ(rec.names, c.posted) << c.name;
    }
}

TEST(PreferencesStore, ClipboardHistoryAccessors)
{
    SettingsFixture f;
    auto& p = f.prefs();
    f.suite->set(K::clipboardHistoryPinnedWindowOriginX, 3.0);
    EXPECT_FALSE(p.clipboardHistoryPinnedWindowOrigin());
    p.setClipboardHistoryPinnedWindowOrigin(QPointF(1, 2));
    EXPECT_EQ(p.clipboardHistoryPinnedWindowOrigin(), QPointF(1, 2));
    p.setClipboardHistoryPinnedWindowOrigin(QPointF(1, qInf()));
    EXPECT_FALSE(f.suite->hasStoredValue(K::clipboardHistoryPinnedWindowOriginX));

    using F = ClipboardHistoryCombinedPasteFormat;
    EXPECT_EQ(p.clipboardHistoryCombinedPasteFormat(), F::none);
    f.suite->set(K::clipboardHistoryCombinedPasteFormat, QStringLiteral("tabs"));
    f.suite->set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("comma"));
    EXPECT_EQ(p.clipboardHistoryCombinedPasteFormat(), F::comma);
    f.suite->set(K::clipboardHistoryCombinedPasteFormat, QStringLiteral("markdownTable"));
    EXPECT_EQ(p.clipboardHistoryCombinedPasteFormat(), F::markdownTable);

    p.saveClipboardHistoryCombinedPasteAppRule({"com.a", "A", F::comma});
    p.saveClipboardHistoryCombinedPasteAppRule({"com.a", "A2", F::csvRow});
    EXPECT_EQ(p.clipboardHistoryCombinedPasteAppRules().size(), 1);
    EXPECT_EQ(p.clipboardHistoryCombinedPasteFormatForApp(QStringLiteral("  com.a ")), F::csvRow);
    EXPECT_FALSE(p.clipboardHistoryCombinedPasteFormatForApp(QStringLiteral("COM.A")));

    f.suite->set(K::ocrRecognitionLanguagePriority, json("[\"de-DE\",\"de-DE\",\"en-US\"]"));
    const auto languages = p.ocrRecognitionLanguagePriority();
    ASSERT_EQ(languages.size(), 8);
    EXPECT_EQ(languages[0], OCRRecognitionLanguage::german);
    EXPECT_EQ(languages[1], OCRRecognitionLanguage::english);
    EXPECT_EQ(languages[2], OCRRecognitionLanguage::simplifiedChinese);
    f.suite->set(K::ocrRecognitionLanguagePriority, json("[\"de-DE\",\"xx\"]"));
    EXPECT_EQ(p.ocrRecognitionLanguagePriority().first(), OCRRecognitionLanguage::simplifiedChinese);

    EXPECT_EQ(p.ocrTranslateTargetLanguage().code, "zh_CN");
    EXPECT_EQ(p.ocrTranslateSourceLanguage().code, "auto");
    f.suite->set(K::ocrTriggerResponseKinds, json("[]"));
    EXPECT_EQ(p.ocrTriggerResponseKinds().size(), 2);

    p.setOCRToolbarActionIDs(QStringList{"  "});
    EXPECT_EQ(p.ocrToolbarActionIDs(), QStringList());
    f.suite->set(K::ocrToolbarActionIDs, json("{"));
    EXPECT_FALSE(p.ocrToolbarActionIDs());
    EXPECT_FALSE(f.suite->hasStoredValue(K::ocrToolbarActionIDs));
}

TEST(PreferencesStore, CombinedPasteActionsAndLegacyKeys)
{
    SettingsFixture f;
    auto& p = f.prefs();
    f.suite->set(K::clipboardHistoryCombinedPasteModifier, ShortcutRecord(59, ctrl, Codes{59}).encoded());
    f.suite->set(K::clipboardHistoryCombinedPasteOrder, QStringLiteral("reverse"));
    auto legacy = p.clipboardHistoryCombinedPasteActions();
    ASSERT_EQ(legacy.size(), 1);
    EXPECT_EQ(legacy[0].id, "legacy-default");
    EXPECT_EQ(legacy[0].order, ClipboardHistoryCombinedPasteOrder::reverse);
    // The digit shortcut becomes a direct shortcut: Control plus the 1 key.
    EXPECT_EQ(legacy[0].triggerMode, ClipboardPasteActionTriggerMode::directShortcut);
    EXPECT_EQ(legacy[0].shortcut->keyCode, 18);

    f.suite->set(K::isClipboardHistoryCombinedPasteModifierCleared, true);
    EXPECT_TRUE(p.clipboardHistoryCombinedPasteActions().isEmpty());

    f.suite->set(K::isClipboardHistoryCombinedPasteModifierCleared, false);
    p.setClipboardHistoryCombinedPasteActions({});
    EXPECT_EQ(f.suite->object(K::clipboardHistoryCombinedPasteActions).toByteArray(), json("[]"));
    EXPECT_TRUE(f.suite->object(K::isClipboardHistoryCombinedPasteModifierCleared).toBool());
    EXPECT_FALSE(f.suite->hasStoredValue(K::clipboardHistoryCombinedPasteModifier));
}

TEST(PreferencesStore, PluginEnableAndPinLists)
{
    SettingsFixture f;
    auto& p = f.prefs();
    f.suite->set(K::pinnedPlugins, QStringList());
    p.setActionSections(
        {{"Plugins", {{"p.a1", true, true}, {"p.a2", true, false}}}, {"Other", {{"p.a1", true, true}}}});
    NotificationRecorder rec;
    p.setPluginEnabled("p", {"p.a1", "p.a2"}, false);
    EXPECT_EQ(rec.names, QStringList({N::actionPreferencesDidChange, N::pluginsDidChange}));
    EXPECT_FALSE(p.isActionEnabled("p.a1"));
    EXPECT_FALSE(p.actionSections()[1].actions[0].isEnabled);
    EXPECT_FALSE(p.actionSections()[0].actions[1].isToolbarVisible);
    EXPECT_EQ(p.disabledPlugins(), QStringList({"p"}));
    rec.clear();
    p.setPluginEnabled("p", {"p.a1", "p.a2"}, false);
    EXPECT_TRUE(rec.names.isEmpty());
    p.setPluginEnabled("a", {}, false);
    EXPECT_EQ(p.disabledPlugins(), QStringList({"a", "p"}));
    EXPECT_TRUE(p.isActionEnabled("unknown"));

    rec.clear();
    p.setPluginPinned("p", true);
    p.setPluginPinned("p", true);
    EXPECT_EQ(p.pinnedPlugins(), QStringList({"p"}));
    EXPECT_EQ(rec.last.userInfo.value("isPinned"), QVariant());  // the last post carries none
    EXPECT_EQ(rec.names.count(N::pluginPinStateDidChange), 2);

    p.setPluginPinned("p.a1", true);
    PreferencesManager::savePluginOrder({"q", "p"}, false);
    p.removePluginReferences("  ", {"p.a1"});
    EXPECT_EQ(p.pinnedPlugins().size(), 2);
    p.removePluginReferences("p", {" p.a1 "});
    EXPECT_TRUE(p.pinnedPlugins().isEmpty());
    EXPECT_EQ(p.disabledPlugins(), QStringList({"a"}));
    EXPECT_TRUE(p.actionSections()[0].actions.size() == 1 && p.actionSections()[0].actions[0].id == "p.a2");
    QFile order(sharedPluginOrderFileURL().toLocalFile());
    ASSERT_TRUE(order.open(QIODevice::ReadOnly));
    EXPECT_EQ(order.readAll(), json("[\"q\"]"));
}

TEST(PreferencesStore, SetActionEnabledRewritesAnUnsortedDisabledList)
{
    SettingsFixture f;
    auto& p = f.prefs();
    p.setActionSections({{"S", {{"x", false, true}}}});
    f.suite->set(K::disabledPlugins, QStringList{"b", "a", "a"});
    NotificationRecorder rec;
    p.setActionEnabled("x", false);
    EXPECT_EQ(rec.names, QStringList({N::actionPreferencesDidChange, N::pluginsDidChange}));
    EXPECT_EQ(p.disabledPlugins(), QStringList({"a", "b"}));
    rec.clear();
    p.setActionEnabled("x", false);
    p.setActionEnabled("nowhere", true);
    EXPECT_TRUE(rec.names.isEmpty());
}

TEST(PreferencesStore, ClonesNormaliseRepairAndCleanUp)
{
    SettingsFixture f;
    auto& p = f.prefs();
    BuiltInActionCloneConfig a{" abc ", "com.Quivyx.actions.compress_image", "Mine", 2, std::nullopt};
    BuiltInActionCloneConfig dup{"abc", "com.Quivyx.actions.translate", "Other", 1, std::nullopt};
    BuiltInActionCloneConfig blank{"x", "com.Quivyx.actions.translate", "   ", 0, std::nullopt};
    p.setBuiltInActionClones({a, dup, blank});
    auto clones = p.builtInActionClones();
    ASSERT_EQ(clones.size(), 1);
    EXPECT_EQ(clones[0].id, "abc");
    // Repaired on read with the global settings of the source action.
    ASSERT_TRUE(clones[0].configuration);
    EXPECT_EQ(clones[0].configuration->kind(), BuiltInActionConfiguration::Kind::imageCompression);

    const QString cloneID = clones[0].actionIdentifier();
    EXPECT_EQ(cloneID, "com.Quivyx.actions.clone.abc");
    p.setPluginPinned(cloneID, true);
    p.setExtensionShortcut(ShortcutRecord(1, cmd), cloneID);
    p.setBuiltInActionIconCustomization(BuiltInActionIconCustomization{"star", {}, {}, {}}, cloneID);
    p.setBuiltInActionSortOrderOfCategory({cloneID, "com.Quivyx.actions.compress_video"}, BuiltInActionCategory::file,
                                          false);
    EXPECT_TRUE(
        p.setBuiltInActionCloneConfiguration(BuiltInActionConfiguration{DownloadFileActionConfiguration{}}, cloneID));
    EXPECT_FALSE(p.setBuiltInActionCloneConfiguration(std::nullopt, "com.Quivyx.actions.clone.none"));

    NotificationRecorder rec;
    p.setBuiltInActionClones({});
    EXPECT_FALSE(f.suite->hasStoredValue(K::builtInActionClones));
    EXPECT_FALSE(p.pinnedPlugins().contains(cloneID));
    EXPECT_FALSE(p.extensionShortcuts().contains(cloneID));
    EXPECT_FALSE(p.builtInActionIconCustomization(cloneID));
    EXPECT_EQ(p.builtInActionSortOrderOfCategory(BuiltInActionCategory::file),
              QStringList({"com.Quivyx.actions.compress_video"}));
    EXPECT_EQ(rec.names.mid(rec.names.size() - 2), QStringList({N::actionPreferencesDidChange, N::appConfigDidChange}));
}

TEST(PreferencesStore, SortOrdersAndIconCustomizations)
{
    SettingsFixture f;
    auto& p = f.prefs();
    f.suite->set(K::builtInActionSortOrder,
                 QStringList{"com.Quivyx.actions.translate", "com.Quivyx.actions.compress_image", "t2"});
    EXPECT_EQ(p.builtInActionSortOrderOfCategory(BuiltInActionCategory::text),
              QStringList({"com.Quivyx.actions.translate", "t2"}));
    EXPECT_EQ(p.builtInActionSortOrder(),
              QStringList({"com.Quivyx.actions.translate", "t2", "com.Quivyx.actions.compress_image"}));

    NotificationRecorder rec;
    p.setBuiltInActionIconCustomization(BuiltInActionIconCustomization{"  ", PluginIconType::text, {}, 1.5}, "a");
    p.setBuiltInActionIconCustomization(std::nullopt, "   ");
    EXPECT_FALSE(f.suite->hasStoredValue(K::builtInActionIconCustomizations));
    EXPECT_EQ(rec.names, QStringList({N::actionPreferencesDidChange, N::appConfigDidChange}));
    p.setBuiltInActionIconCustomization(
        BuiltInActionIconCustomization{" bolt ", std::nullopt, PluginLottieStillFrame::last(), 1.235}, " a ");
    const auto c = p.builtInActionIconCustomization("a");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->iconName, "bolt");
    EXPECT_EQ(c->iconType, PluginIconType::sfSymbol);
    EXPECT_FALSE(c->iconLottieStillFrame);
    EXPECT_DOUBLE_EQ(*c->iconScale, 1.24);
}

TEST(PreferencesStore, SortOrdersReachTheDiskChosenOrReconciled)
{
    const QStringList text = {"com.Quivyx.actions.translate", "t2"};
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "chosen" : "reconciled");
        SettingsFixture f;
        f.prefs().setBuiltInActionSortOrderOfCategory(text, BuiltInActionCategory::text, chosen);
        // A reconciled order is written on a worker, without the clock moving.
        if (!chosen) QThreadPool::globalInstance()->waitForDone();
        QFile file(f.suite->filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList order;
        for (const QJsonValue v : QJsonDocument::fromJson(file.readAll())[K::builtInActionSortOrder].toArray())
            order << v.toString();
        EXPECT_EQ(order, text);
    }
}

TEST(PreferencesStore, SearchEnginesAndLegacySelection)
{
    SettingsFixture f;
    auto& p = f.prefs();
    EXPECT_EQ(p.availableSearchEngines().size(), 14);
    EXPECT_FALSE(f.suite->hasStoredValue(K::availableSearchEngines));
    f.suite->set(K::availableSearchEngines, json("[]"));
    EXPECT_EQ(p.availableSearchEngines().size(), 14);
    EXPECT_TRUE(f.suite->hasStoredValue(K::availableSearchEngines));

    EXPECT_EQ(p.selectedSearchEngineIDs(), QSet<QString>({"00000000-0000-0000-0000-000000000001"}));
    EXPECT_FALSE(f.suite->hasStoredValue(K::selectedSearchEngineIDs));
    f.suite->set(K::selectedSearchEngine, RecordCoding::encode(SearchEngine::builtInEngines()[2].toJson()));
    EXPECT_EQ(p.selectedSearchEngineIDs(), QSet<QString>({"00000000-0000-0000-0000-000000000005"}));
    EXPECT_TRUE(f.suite->hasStoredValue(K::selectedSearchEngineIDs));
    p.setSelectedSearchEngineIDs({});
    EXPECT_TRUE(p.selectedSearchEngineIDs().isEmpty());

    f.suite->set(K::translateSourceLanguage, json("nope"));
    EXPECT_EQ(p.translateSourceLanguage().code, "auto");
    p.setDownloadFileDestinationDirectoryPath(QStringLiteral("/tmp/a/../b"));
    EXPECT_EQ(p.downloadFileDestinationDirectoryPath(), QStringLiteral("/tmp/b"));
    p.setDownloadFileDestinationDirectoryPath(QStringLiteral("   "));
    EXPECT_FALSE(f.suite->hasStoredValue(K::downloadFileDestinationDirectoryPath));
}

TEST(PreferencesStore, DragConfigurationUsesTheSharedShortcut)
{
    SettingsFixture f;
    auto& p = f.prefs();
    DragTriggerConfig own = DragTriggerConfig::defaultConfiguration();
    own.shortcut = ShortcutRecord(1, cmd);
    EXPECT_EQ(p.applyingSharedFileDragShortcut(own).shortcut, own.shortcut);
    EXPECT_EQ(p.effectiveDragTriggerConfig(std::nullopt).shortcut,
              PreferencesManager::defaultFileDragTriggerShortcut());
    p.clearFileDragTriggerShortcut();
    EXPECT_FALSE(p.effectiveDragTriggerConfig(QStringLiteral("com.x")).shortcut);
}

class FakeAppConfig : public PreferencesAppConfigBridge {
public:
    void updateGlobalToolbarActions(const QStringList& add, const QSet<QString>& remove) override
    {
        global.append({add, remove});
    }
    void updateToolbarActionsEverywhere(const QStringList& add, const QSet<QString>& remove) override
    {
        everywhere.append({add, remove});
    }
    std::optional<DragOverrides> resolvedDragOverrides(const QString& bundle) override
    {
        if (bundle != "com.app") return std::nullopt;
        return overrides;
    }
    bool anyApplicationEnablesFileDragTrigger() override { return anyTrigger; }
    bool anyApplicationEnablesFileDragCustomActions() override { return false; }

    QList<std::pair<QStringList, QSet<QString>>> global, everywhere;
    DragOverrides overrides;
    bool anyTrigger = false;
};

TEST(PreferencesStore, PerApplicationValuesComeThroughTheBridge)
{
    SettingsFixture f;
    FakeAppConfig bridge;
    PreferencesManager::setAppConfigBridge(&bridge);
    auto& p = f.prefs();
    bridge.overrides.isFileDragTriggerDisabled = true;
    p.setValue(Settings::isFileDragTriggerEnabled, true);
    EXPECT_FALSE(p.isFileDragTriggerEnabled(QStringLiteral("com.app")));
    EXPECT_TRUE(p.isFileDragTriggerEnabled(QStringLiteral("com.other")));
    bridge.overrides.inheritsFileDragTriggerConfig = true;
    EXPECT_TRUE(p.isFileDragTriggerEnabled(QStringLiteral("com.app")));

    p.setValue(Settings::isFileDragTriggerEnabled, false);
    EXPECT_FALSE(p.isAnyFileDragTriggerEnabled());
    bridge.anyTrigger = true;
    EXPECT_TRUE(p.isAnyFileDragTriggerEnabled());

    p.setActionSections({{"S", {{"x", true, true}}}});
    p.setActionEnabled("x", false);
    ASSERT_EQ(bridge.global.size(), 1);
    EXPECT_EQ(bridge.global[0].second, QSet<QString>({"x"}));
    PreferencesManager::setAppConfigBridge(nullptr);
}

TEST(PreferencesGeneral, LanguageOverrideWritesTheStandardDefaults)
{
    SettingsFixture f;
    PreferencesManager::setShippedTranslations({"de", "Base"});
    auto& p = f.prefs();
    const QStringList supported = PreferencesManager::supportedLanguageIdentifiers();
    EXPECT_TRUE(supported.contains("en"));
    EXPECT_TRUE(supported.contains("de"));
    EXPECT_FALSE(supported.contains("Base"));

    f.suite->set(K::AppleLanguages, QVariantList{"fr"});
    p.setAppLanguageIdentifier(QStringLiteral("  de "));
    EXPECT_EQ(f.suite->object(K::appLanguageIdentifier).toString(), "de");
    EXPECT_EQ(f.standard->object(K::AppleLanguages).toList(), QVariantList({"de"}));
    EXPECT_FALSE(f.suite->hasStoredValue(K::AppleLanguages));
    EXPECT_EQ(p.appLanguageIdentifier(), QStringLiteral("de"));

    p.setAppLanguageIdentifier(QStringLiteral("xx"));
    EXPECT_FALSE(f.suite->hasStoredValue(K::appLanguageIdentifier));
    EXPECT_FALSE(f.standard->object(K::AppleLanguages).isValid());

    // A value written by someone else with a trailing blank is not trimmed: unsupported.
    f.suite->set(K::appLanguageIdentifier, QStringLiteral("de "));
    PreferencesManager::applyAppLanguageOverride(*f.suite, *f.standard);
    EXPECT_FALSE(f.standard->object(K::AppleLanguages).isValid());
    EXPECT_FALSE(p.appLanguageIdentifier());
    PreferencesManager::setShippedTranslations({});
    EXPECT_EQ(PreferencesManager::supportedLanguageIdentifiers(), QStringList({"en"}));
}

TEST(PreferencesGeneral, AppearanceAndCloudSwitches)
{
    SettingsFixture f;
    QList<std::optional<AppAppearanceMode>> applied;
    PreferencesManager::setAppearanceApplier([&](std::optional<AppAppearanceMode> mode) { applied.append(mode); });
    auto& p = f.prefs();
    p.setAppAppearanceMode(AppAppearanceMode::light);
    p.setAppAppearanceMode(AppAppearanceMode::automatic);
    f.suite->set(K::appAppearanceMode, QStringLiteral("sepia"));
    p.applyAppAppearance();
    EXPECT_EQ(applied, (QList<std::optional<AppAppearanceMode>>{AppAppearanceMode::light, std::nullopt, std::nullopt}));
    PreferencesManager::setAppearanceApplier({});

    NotificationRecorder rec;
    p.setCloudSyncOption(false, Settings::cloudSyncAppSettingsEnabled, p.value(Settings::cloudSyncAppSettingsEnabled));
    p.setCloudSyncOption(false, Settings::cloudSyncAppSettingsEnabled, p.value(Settings::cloudSyncAppSettingsEnabled));
    EXPECT_EQ(rec.names, QStringList({N::cloudSyncPreferenceDidChange}));
    f.suite->set(K::cloudSyncSecureConfigurationsEnabled, QStringLiteral("yes"));
    EXPECT_TRUE(p.value(Settings::cloudSyncSecureConfigurationsEnabled));

    f.suite->set(K::gestureConflictAppRules,
                 json("[{\"bundleID\":\"a\",\"isEnabled\":true},{\"bundleID\":\"a\",\"isEnabled\":false}]"));
    EXPECT_TRUE(p.isGestureConflictRuleEnabled("a"));
    EXPECT_FALSE(p.isGestureConflictRuleEnabled("b"));
}

TEST(PreferencesPluginConfiguration, ValuesSecretsAndSchemaStatus)
{
    SettingsFixture f;
    auto& p = f.prefs();
    EXPECT_FALSE(p.pluginConfigurationValue("k", "p", false));
    EXPECT_TRUE(p.pluginConfigurationValues("p").isEmpty());

    // A wrong shape is replaced by a dictionary holding only the new value.
    f.suite->set(K::pluginConfigurations, QStringLiteral("broken"));
    p.setPluginConfigurationValue("v", "k", "p", false);
    EXPECT_EQ(p.pluginConfigurationValues("p"), (QMap<QString, QString>{{"k", "v"}}));

    // One malformed inner value drops that entry only; every other plug-in keeps its values.
    QVariantMap all = f.suite->object(K::pluginConfigurations).toMap();
    all.insert("q", QVariantMap{{"a", "1"}, {"bad", qint64(3)}});
    f.suite->set(K::pluginConfigurations, all);
    EXPECT_EQ(p.pluginConfigurationValues("q"), (QMap<QString, QString>{{"a", "1"}}));
    p.setPluginConfigurationValue("w", "k2", "p", false);
    EXPECT_EQ(p.pluginConfigurationValues("q"), (QMap<QString, QString>{{"a", "1"}}));
    EXPECT_EQ(p.pluginConfigurationValues("p").size(), 2);

    NotificationRecorder rec;
    EXPECT_TRUE(p.setPluginConfigurationValue("s3cret", "token", "p", true));
    EXPECT_EQ(p.pluginConfigurationValue("token", "p", true), QStringLiteral("s3cret"));
    EXPECT_EQ(rec.names, QStringList({N::pluginConfigurationStatusDidChange}));

    // A secret that cannot be stored is reported to the caller.
    rec.clear();
    f.keychain.setFailure(KeychainStatus::notAvailable);
    EXPECT_FALSE(p.setPluginConfigurationValue("other", "token", "p", true));
    EXPECT_TRUE(rec.names.isEmpty());
    f.keychain.setFailure(KeychainStatus::success);
    EXPECT_EQ(p.pluginConfigurationValue("token", "p", true), QStringLiteral("s3cret"));

    EXPECT_FALSE(p.updatePluginConfigurationSchemaHash("p", "h1", true));
    EXPECT_FALSE(p.updatePluginConfigurationSchemaHash("p", "h1", true));
    EXPECT_TRUE(p.updatePluginConfigurationSchemaHash("p", "h2", true));
    EXPECT_TRUE(p.pluginConfigurationValues("p").isEmpty());
    EXPECT_FALSE(p.pluginConfigurationValue("token", "p", true));
    EXPECT_EQ(p.pluginConfigurationValues("q").size(), 1);
    EXPECT_TRUE(p.pluginConfigurationSchemaInvalidatedIdentifiers().contains("p"));
    p.savePluginConfigurationSchemaInvalidatedIdentifiers({"b", "p", "a"});
    EXPECT_EQ(f.suite->object(K::pluginConfigurationSchemaInvalidatedIdentifiers).toStringList(),
              QStringList({"a", "b", "p"}));
    p.setPluginConfigurationSchemaHash("h2", "p");
    EXPECT_FALSE(p.pluginConfigurationSchemaInvalidatedIdentifiers().contains("p"));
    EXPECT_FALSE(p.updatePluginConfigurationSchemaHash("p", "h3", false));

    rec.clear();
    p.removePluginConfiguration("never");
    EXPECT_EQ(rec.names, QStringList({N::pluginConfigurationStatusDidChange}));
    f.suite->set(K::pluginConfigurationSchemaHashes, QVariantMap{{"p", qint64(1)}});
    EXPECT_TRUE(p.pluginConfigurationSchemaHashes().isEmpty());
}

TEST(PreferencesPluginConfiguration, ConcurrentWritersKeepEveryValue)
{
    SettingsFixture f;
    auto& p = f.prefs();
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t)
        threads.append(QThread::create([&p, t] {
            for (int i = 0; i < 50; ++i)
                p.setPluginConfigurationValue(QString::number(i), QStringLiteral("k%1").arg(i),
                                              QStringLiteral("p%1").arg(t), false);
        }));
    for (QThread* thread : threads) thread->start();
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    for (int t = 0; t < 4; ++t) EXPECT_EQ(p.pluginConfigurationValues(QStringLiteral("p%1").arg(t)).size(), 50);
}

TEST(PreferencesPluginOrder, FileRoundTrip)
{
    SettingsFixture f;
    const QString path = sharedPluginOrderFileURL().toLocalFile();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    NotificationRecorder rec;
    PreferencesManager::savePluginOrder({}, false);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), json("[]"));
    file.close();
    PreferencesManager::savePluginOrder({"b", "a/b"}, true);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(JsonCoding::parse(file.readAll())->get<QStringList>(), QStringList({"b", "a/b"}));
    EXPECT_EQ(rec.names, QStringList({N::pluginSortOrderDidChange}));

    // A folder that cannot be made still announces, and nothing else is touched.
    SettingsFixture g;
    QFile blocker(QDir(g.home.path()).filePath("Library"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    rec.clear();
    PreferencesManager::savePluginOrder({"x"}, true);
    EXPECT_EQ(rec.names, QStringList({N::pluginSortOrderDidChange}));
}

}  // namespace

namespace {
TEST(PreferencesStore, RelayActionsNormaliseAndCleanUp)
{
    SettingsFixture f;
    auto& p = f.prefs();
    KeyboardShortcutRelayActionConfig a;
    a.id = "a";
    a.displayName = "  Send  ";
    a.outputShortcut = ShortcutRecord(36, cmd | 0x800000, Codes{55, 55});
    a.iconName = QStringLiteral("   ");
    a.iconScale = 0.3;
    a.createdAt = 2;
    KeyboardShortcutRelayActionConfig b;
    b.id = "b";
    b.displayName = " ";
    b.createdAt = 1;
    p.setKeyboardShortcutRelayActions({a, b});
    auto relays = p.keyboardShortcutRelayActions();
    ASSERT_EQ(relays.size(), 2);
    EXPECT_EQ(relays[0].id, "b");
    EXPECT_EQ(relays[0].displayName, "");
    EXPECT_EQ(relays[1].displayName, "Send");
    EXPECT_EQ(relays[1].outputShortcut, ShortcutRecord(36, cmd, Codes{55}, true));
    EXPECT_FALSE(relays[1].iconName);
    EXPECT_EQ(relays[1].iconScale, 0.5);

    const QString removedID = relays[1].actionIdentifier();
    p.setExtensionShortcut(ShortcutRecord(2, cmd), removedID);
    p.setActionSections({{"S", {{removedID, true, true}, {"keep", true, true}}}});
    p.setKeyboardShortcutRelayActions({b});
    EXPECT_FALSE(p.extensionShortcuts().contains(removedID));
    EXPECT_EQ(p.allActionPreferences().size(), 1);
}
}  // namespace

#include "platform/fake/FakeLoginItem.h"

namespace {
TEST(PreferencesGeneral, LaunchAtLoginReadsTheRealState)
{
    SettingsFixture f;
    FakeLoginItem login;
    Platform services = Platform::current();
    services.loginItem = &login;
    Platform::install(services);
    auto& p = f.prefs();
    p.setLaunchAtLoginEnabled(true);
    EXPECT_TRUE(p.isLaunchAtLoginEnabled());
    EXPECT_EQ(login.registerCalls(), 1);
    login.setFailure("read-only autostart folder");
    p.setLaunchAtLoginEnabled(false);
    EXPECT_FALSE(f.suite->object(PreferencesKey::isLaunchAtLoginEnabled).toBool());
    EXPECT_TRUE(p.isLaunchAtLoginEnabled());  // the real state, not the stored wish
    login.setFailure({});
    login.setStatus(LoginItemStatus::notRegistered);
    f.suite->set(PreferencesKey::isLaunchAtLoginEnabled, true);
    EXPECT_FALSE(p.isLaunchAtLoginEnabled());
}
}  // namespace

namespace {
TEST(PreferencesPluginConfiguration, SecretLabelsComeFromTheInstalledPlugin)
{
    SettingsFixture f;
    auto& p = f.prefs();
    EXPECT_FALSE(p.resolvePluginSecretLabels("token", "p").pluginName);
    PreferencesManager::setPluginLabelResolver(
        [](const QString& key, const QString& plugin) -> std::optional<PluginSecretLabels> {
            if (plugin != "p") return std::nullopt;
            return PluginSecretLabels{QStringLiteral("Pretty"),
                                      key == "token" ? std::optional<QString>("API Token") : std::nullopt};
        });
    ASSERT_TRUE(p.setPluginConfigurationValue("v", "token", "p", true));
    ASSERT_TRUE(p.setPluginConfigurationValue("v", "other", "p", true));
    ASSERT_TRUE(p.setPluginConfigurationValue("v", "k", "gone", true));
    QStringList labels;
    for (const KeychainItem& item : f.keychain.items()) labels << item.label;
    EXPECT_EQ(labels, QStringList({"Quivyx - Pretty - API Token", "Quivyx - Pretty - other", "Quivyx - gone - k"}));
    PreferencesManager::setPluginLabelResolver({});
}
}  // namespace
