#include <gtest/gtest.h>

#include "appconfig/AppConfigDerivation.h"
#include "appconfig/ShortcutMatching.h"
#include "AppConfigTestSupport.h"

using namespace std::chrono_literals;

namespace {

QuickTriggerConfig decodeTrigger(const char* json)
{
    return QuickTriggerConfig::fromJson(Json::parse(json));
}

QList<QuickTriggerGesture> gesturesOf(const char* json)
{
    return decodeTrigger(json).gestures;
}

}  // namespace

TEST(AppConfigRecords, QuickTriggerGesturesFromCurrentAndLegacyKeys)
{
    AppConfigFixture f;
    using G = QuickTriggerGesture;
    const char* base = R"({"id":"a","displayName":"A","extensionID":"x","targetKind":"plugin")";
    auto with = [&](const char* rest) { return gesturesOf((std::string(base) + rest).c_str()); };
    EXPECT_EQ(with("}"), QList<G>{G::swipeLeft});
    EXPECT_EQ(with(R"(,"gestures":[]})"), QList<G>{});
    EXPECT_EQ(with(R"(,"gestures":null})"), QList<G>{});
    EXPECT_EQ(with(R"(,"gesture":"tap"})"), QList<G>{G::doubleTap});
    EXPECT_EQ(with(R"(,"gesture":"tap","gestures":["swipeRight"]})"), QList<G>{G::swipeRight});
    EXPECT_EQ(with(R"(,"gestures":["doubleTap","swipeLeft","swipeRight","swipeLeft"]})"),
              (QList<G>{G::swipeRight, G::swipeLeft, G::doubleTap}));
    try {
        with(R"(,"gestures":["pinch"]})");
        FAIL() << "an unknown gesture must fail";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.description, QStringLiteral("Unsupported quick trigger gesture: pinch"));
    }
}

TEST(AppConfigRecords, QuickTriggerDefaultsAndReencoding)
{
    AppConfigFixture f;
    const QuickTriggerConfig t =
        decodeTrigger(R"({"id":"a","displayName":"A","extensionID":"x","targetKind":"quivyx"})");
    EXPECT_EQ(t.timing, QuickTriggerTiming::before);
    EXPECT_TRUE(t.isEnabled);
    EXPECT_DOUBLE_EQ(t.createdAt, f.nowSeconds());
    const Json written = t.toJson();
    EXPECT_EQ(written["timing"], "before");
    EXPECT_EQ(written["isEnabled"], true);
    EXPECT_FALSE(written.contains("gesture"));
    EXPECT_THROW(decodeTrigger(R"({"id":"a","displayName":"A","extensionID":"x","targetKind":"robot"})"),
                 DecodingError);
}

TEST(AppConfigRecords, RequiredKeysToolbarDefaultAndOmittedFields)
{
    AppConfigFixture f;
    const Json minimal = Json::parse(R"({"bundleID":"b","behavior":{},"regions":{},"isUserCreated":false})");
    const AppConfig c = AppConfig::fromJson(minimal);
    EXPECT_EQ(c.toolbar.inheritsGlobal, true);
    EXPECT_FALSE(c.toolbar.actionIDs);
    Json emptyToolbar = minimal;
    emptyToolbar["toolbar"] = Json::object();
    EXPECT_FALSE(AppConfig::fromJson(emptyToolbar).toolbar.inheritsGlobal);
    for (const char* key : {"bundleID", "behavior", "regions", "isUserCreated"}) {
        Json missing = minimal;
        missing.erase(key);
        EXPECT_THROW(AppConfig::fromJson(missing), DecodingError) << key;
    }
    const Json written = c.toJson();
    EXPECT_FALSE(written.contains("clipboardHistory"));
    EXPECT_FALSE(written.contains("suppressedInheritedQuickTriggerIDs"));
    EXPECT_EQ(AppConfig::fromJson(written), c);
    // A bad shortcut deep inside makes the whole configuration fail.
    Json badShortcut = minimal;
    badShortcut["behavior"]["clipboardTriggerShortcut"] = Json::object({{"keyCode", "x"}});
    EXPECT_THROW(AppConfig::fromJson(badShortcut), DecodingError);
}

TEST(AppConfigRecords, SuppressedListsAndTriggerOrder)
{
    AppConfigFixture f;
    Json json = Json::parse(R"({"bundleID":"b","behavior":{},"regions":{},"isUserCreated":true,
        "suppressedInheritedQuickTriggerIDs":["","a","a","b"],
        "quickTriggers":[
          {"id":"b","displayName":"","extensionID":"x","targetKind":"plugin","createdAt":2},
          {"id":"a","displayName":"","extensionID":"x","targetKind":"plugin","createdAt":2},
          {"id":"c","displayName":"","extensionID":"x","targetKind":"plugin","createdAt":1},
          {"id":"c","displayName":"dup","extensionID":"x","targetKind":"plugin","createdAt":5}]})");
    const AppConfig c = AppConfig::fromJson(json);
    EXPECT_EQ(c.suppressedInheritedQuickTriggerIDs, (QStringList{"a", "b"}));
    QStringList ids;
    for (const auto& t : c.quickTriggers) ids.append(t.id);
    EXPECT_EQ(ids, (QStringList{"c", "a", "b"}));
    EXPECT_EQ(c.quickTriggers.first().displayName, QString());

    AppConfig blanks = c;
    blanks.suppressedInheritedQuickTriggerIDs = {"", ""};
    EXPECT_EQ(blanks.toJson()["suppressedInheritedQuickTriggerIDs"], Json::array());
}

TEST(AppConfigDerivation, OverridesTable)
{
    AppConfigFixture f;
    AppConfig base = makeGlobalDefaultAppConfig();
    base.clipboardHistory.combinedPasteFormat = ClipboardHistoryCombinedPasteFormat::comma;
    base.clipboardHistory.mixedCombinedPasteFileMode = ClipboardHistoryMixedCombinedPasteFileMode::fileResource;
    base.toolbar = {QStringList{"one"}, false};
    base.behavior.basicPanelTriggerShortcut = ShortcutRecord(12, ShortcutRecord::commandFlag);
    base.behavior.quickPasteTriggerApplicationBundleID = QStringLiteral("org.app");

    AppConfig empty;
    empty.bundleID = QStringLiteral("com.example");
    const AppConfig same = deriveAppConfig(base, empty);
    EXPECT_EQ(same.behavior, base.behavior);
    EXPECT_EQ(same.quickTriggers, base.quickTriggers);
    EXPECT_EQ(same.displayName, base.displayName);
    EXPECT_EQ(same.bundleID, QStringLiteral("com.example"));
    EXPECT_EQ(same.clipboardHistory.mixedCombinedPasteFileMode, ClipboardHistoryMixedCombinedPasteFileMode::fileName);

    AppConfig o = empty;
    o.behavior.swipeRightTriggerKey = ToolbarTriggerKey::option;
    o.behavior.basicPanelTriggerShortcutMode = BasicPanelTriggerShortcutMode::custom;
    o.behavior.clipboardTriggerShortcutMode = ClipboardTriggerShortcutMode::none;
    o.behavior.quickPasteTriggerActionKind = QuickPasteTriggerActionKind::launchApplication;
    o.toolbar = {std::nullopt, false};
    o.clipboardHistory.combinedPasteActions = QList<ClipboardHistoryCombinedPasteAction>{};
    const AppConfig d = deriveAppConfig(base, o);
    EXPECT_EQ(d.behavior.swipeRightTriggerKey, ToolbarTriggerKey::option);
    EXPECT_FALSE(d.behavior.swipeRightTriggerShortcut);
    EXPECT_EQ(d.behavior.basicPanelTriggerShortcutMode, BasicPanelTriggerShortcutMode::custom);
    EXPECT_FALSE(d.behavior.basicPanelTriggerShortcut);
    EXPECT_FALSE(d.behavior.quickPasteTriggerApplicationBundleID);
    EXPECT_EQ(d.toolbar.actionIDs, QStringList{"one"});
    EXPECT_EQ(d.toolbar.inheritsGlobal, false);
    EXPECT_EQ(d.clipboardHistory.combinedPasteFormat, ClipboardHistoryCombinedPasteFormat::comma);
    EXPECT_EQ(d.clipboardHistory.inheritsCombinedPasteFormat, false);
    EXPECT_EQ(d.clipboardHistory.inheritsCombinedPasteActions, false);
}

TEST(AppConfigDerivation, InheritedEnhancedGroupAndSuppressedTriggers)
{
    AppConfigFixture f;
    const AppConfig base = makeGlobalDefaultAppConfig();
    AppConfig o;
    o.bundleID = QStringLiteral("app");
    o.behavior.inheritsEnhancedTriggerConfig = true;
    o.behavior.isDoubleClickDisabled = false;
    QuickTriggerConfig own;
    own.id = QStringLiteral("own");
    o.quickTriggers = {own};
    AppConfig d = deriveAppConfig(base, o);
    EXPECT_EQ(d.quickTriggers, base.quickTriggers);
    EXPECT_EQ(d.behavior.isDoubleClickDisabled, true);

    // Suppressing a base trigger and redefining it keeps the override's trigger.
    o.behavior.inheritsEnhancedTriggerConfig.reset();
    QuickTriggerConfig replacement = base.quickTriggers.first();
    replacement.displayName = QStringLiteral("mine");
    o.quickTriggers = {replacement};
    o.suppressedInheritedQuickTriggerIDs = {replacement.id, QStringLiteral("unknown")};
    d = deriveAppConfig(base, o);
    ASSERT_EQ(d.quickTriggers.size(), 2);
    EXPECT_EQ(d.quickTriggers.first().displayName, QStringLiteral("mine"));
}

TEST(AppConfigDerivation, DefaultsAndLegacyTimingTest)
{
    AppConfigFixture f;
    const auto first = defaultGlobalQuickTriggers();
    f.clock.scheduler.advance(10s);
    const auto second = defaultGlobalQuickTriggers();
    EXPECT_EQ(first[0].id, second[0].id);
    EXPECT_NEAR(first[1].createdAt - first[0].createdAt, 0.001, 1e-6);
    EXPECT_DOUBLE_EQ(second[0].createdAt - first[0].createdAt, 10);

    AppBehaviorConfig b = defaultGlobalBehavior();
    EXPECT_FALSE(matchesLegacyDefaultEnhancedTriggerSetup(b));
    b.enhancedTriggerTiming = QuickTriggerTiming::after;
    EXPECT_TRUE(matchesLegacyDefaultEnhancedTriggerSetup(b));
    AppBehaviorConfig rightCommand = b;
    rightCommand.swipeRightTriggerShortcut = ShortcutRecord(54, ShortcutRecord::commandFlag, QList<quint16>{54});
    EXPECT_FALSE(matchesLegacyDefaultEnhancedTriggerSetup(rightCommand));
    AppBehaviorConfig withShift = b;
    withShift.swipeRightTriggerShortcut =
        ShortcutRecord(55, ShortcutRecord::commandFlag | ShortcutRecord::shiftFlag, QList<quint16>{55});
    EXPECT_FALSE(matchesLegacyDefaultEnhancedTriggerSetup(withShift));
}
