#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "actions/model/BuiltInActionCategory.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "actions/model/KeyboardShortcutRelayActionConfig.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "clipboard/model/DirectCombinedPasteShortcut.h"
#include "edge/model/EdgeLauncherConfiguration.h"
#include "settings/AppRules.h"
#include "settings/CompressionSettings.h"
#include "settings/FileExtensionToolbarActionsSettings.h"
#include "settings/OpenFileWithAppSettings.h"
#include "settings/RecordCoding.h"
#include "settings/SearchEngine.h"
#include "settings/SettingsNormalizers.h"
#include "settings/SystemMenuItem.h"
#include "settings/ToolbarCornerStyle.h"
#include "triggers/model/DragTriggerConfig.h"
#include "settings/ShortcutFlags.h"

using namespace std::chrono_literals;

using namespace ShortcutFlags;

namespace {

using namespace SettingsNormalizers;
using Codes = QList<quint16>;

Json parse(const char* text)
{
    return *JsonCoding::parse(QByteArray(text));
}

TEST(Normalizers, FileExtensions)
{
    struct Case {
        QString in;
        QString out;
    };
    for (const Case& c :
         {Case{" .JPG ", "jpg"}, Case{"..tar.gz", "tar.gz"}, Case{"JPG.", "jpg."}, Case{".", ""}, Case{"a/b", ""},
          Case{"a:b", ""}, Case{"a\\b", ""}, Case{"*", "*"}, Case{QStringLiteral("\u00A0png\u3000"), "png"}})
        EXPECT_EQ(normalizeFileExtension(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(normalizeFileExtensions({"JPG", "jpg", ".jpg", "/"}), QStringList({"jpg"}));
    EXPECT_EQ(parseFileExtensionList("jpg, PNG;.gif\tjpg"), QStringList({"jpg", "png", "gif", "jpg"}));
    EXPECT_EQ(cleanStringList({" a ", "", "a", "b"}), QStringList({"a", "b"}));
    EXPECT_EQ(trimmedNonEmpty(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(std::nullopt), std::nullopt);
}

TEST(Normalizers, IconScale)
{
    struct Case {
        std::optional<double> in;
        std::optional<double> out;
    };
    for (const Case& c :
         {Case{0.3, 0.5}, Case{3.0, 2.0}, Case{1.234, 1.23}, Case{1.235, 1.24}, Case{0.996, std::nullopt},
          Case{1.0004, std::nullopt}, Case{qInf(), std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        const auto out = normalizeIconScale(c.in);
        ASSERT_EQ(out.has_value(), c.out.has_value());
        if (out) EXPECT_NEAR(*out, *c.out, 1e-12);
    }
}

TEST(Normalizers, RulesClaimExtensionsInOrder)
{
    const auto openWith = normalizeOpenFileWithAppRules({{{"png", "PDF"}, QStringLiteral(" com.a ")},
                                                         {{".png"}, QStringLiteral("com.b")},
                                                         {{"pdf", "txt"}, QStringLiteral("  ")}});
    ASSERT_EQ(openWith.size(), 2);
    EXPECT_EQ(openWith[0].fileExtensions, QStringList({"png", "pdf"}));
    EXPECT_EQ(openWith[0].appBundleID, QStringLiteral("com.a"));
    EXPECT_EQ(openWith[1].fileExtensions, QStringList({"txt"}));
    EXPECT_FALSE(openWith[1].appBundleID);

    const auto toolbar = normalizeFileExtensionToolbarActionRules({{{"gz"}, {" ", ""}}, {{"GZ", "/"}, {"x"}}});
    ASSERT_EQ(toolbar.size(), 1);
    EXPECT_TRUE(toolbar[0].actionIDs.isEmpty());

    using F = ClipboardHistoryCombinedPasteFormat;
    const auto rules = normalizeClipboardHistoryCombinedPasteAppRules({{" com.z ", "Zed", F::comma},
                                                                       {"com.z", "Zed 2", F::csvRow},
                                                                       {"  ", "Blank", F::none},
                                                                       {"com.b", " ", F::newline}});
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].appName, "com.b");
    EXPECT_EQ(rules[1].appName, "Zed 2");
    EXPECT_EQ(rules[1].format, F::csvRow);
}

TEST(Normalizers, ApplicationBundles)
{
    QTemporaryDir dir;
    const QString app = QDir(dir.path()).filePath("Tool.app");
    QDir().mkpath(app + "/Contents");
    QFile plist(app + "/Contents/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<plist><dict><key>CFBundlePackageType</key><string>APPL</string></dict></plist>");
    plist.close();
    QDir().mkpath(QDir(dir.path()).filePath("Other.app"));
    EXPECT_TRUE(isApplicationBundle(QUrl::fromLocalFile(app)));
    EXPECT_FALSE(isApplicationBundle(QUrl::fromLocalFile(QDir(dir.path()).filePath("Other.app"))));
    EXPECT_FALSE(isApplicationBundle(QUrl("https://example.com/Tool.app")));

    OpenFileWithAppSettings settings{
        {{{"app"}, QStringLiteral("com.x")}, {{"tar.gz"}, QStringLiteral("com.t")}, {{"gz"}, QStringLiteral("com.g")}}};
    EXPECT_EQ(settings.rule(QUrl::fromLocalFile(app))->appBundleID, QStringLiteral("com.x"));
    EXPECT_FALSE(settings.rule(QUrl::fromLocalFile(QDir(dir.path()).filePath("Other.app"))));
    EXPECT_EQ(settings.rule(QUrl::fromLocalFile("/x/backup.TAR.GZ"))->appBundleID, QStringLiteral("com.t"));
    FileExtensionToolbarActionsSettings toolbar{{{{"gz"}, {"a"}}, {{"zip"}, {}}}};
    EXPECT_TRUE(toolbar.matchingRule(QUrl::fromLocalFile("/x/archive.tar.GZ")));
    EXPECT_FALSE(toolbar.matchingRule(QUrl::fromLocalFile("/x/a.zip")));
}

TEST(LenientDecoding, FileRulesWithLegacyKeys)
{
    EXPECT_TRUE(OpenFileWithAppRule::fromJson(parse(R"({"fileExtensions":[],"fileExtension":"pdf"})"))
                    ->fileExtensions.isEmpty());
    EXPECT_EQ(OpenFileWithAppRule::fromJson(parse(R"({"fileExtension":".PDF"})"))->fileExtensions,
              QStringList({"pdf"}));
    EXPECT_FALSE(OpenFileWithAppRule::fromJson(parse(R"({"fileExtension":"pdf","appBundleID":"   "})"))->appBundleID);
    EXPECT_FALSE(OpenFileWithAppRule::fromJson(parse(R"({"fileExtensions":"pdf"})")));

    const auto single =
        OpenFileWithAppSettings::fromJson(parse(R"({"fileExtensions":["PNG"],"appBundleID":" com.p "})"));
    ASSERT_TRUE(single);
    ASSERT_EQ(single->rules.size(), 1);
    EXPECT_EQ(single->rules[0].appBundleID, QStringLiteral("com.p"));
    EXPECT_TRUE(OpenFileWithAppSettings::fromJson(parse("{}"))->rules.isEmpty());
    EXPECT_EQ(OpenFileWithAppSettings{single->rules}.toJson().dump(),
              R"({"rules":[{"appBundleID":"com.p","fileExtensions":["png"]}]})");

    const auto toolbarRule =
        FileExtensionToolbarActionRule::fromJson(parse(R"({"fileExtension":"PNG","actionIDs":[" a ","a",""]})"));
    EXPECT_EQ(toolbarRule->fileExtensions, QStringList({"png"}));
    EXPECT_EQ(toolbarRule->actionIDs, QStringList({"a"}));
    EXPECT_FALSE(FileExtensionToolbarActionsSettings::fromJson(parse("{}")));

    const auto appRule = AppRule::fromJson(parse(R"({"bundleID":"com.a","isDoubleClickDisabled":true})"));
    EXPECT_FALSE(appRule->isDragDisabled);
    EXPECT_FALSE(appRule->toJson().contains("isDragDisabled"));
    EXPECT_FALSE(AppRule::fromJson(parse(R"({"isDragDisabled":true})")));
    EXPECT_FALSE(GestureConflictAppRule::fromJson(parse(R"({"bundleID":"com.a"})")));
}

TEST(LenientDecoding, CompressionRecords)
{
    ImageCompressionSettings image =
        ImageCompressionSettings::presetSettings(ImageCompressionSettings::Preset::balanced);
    Json json = image.toJson();
    json.erase("maxConcurrentTasks");
    json.erase("pasteReplaceWhitelistBundleIDs");
    auto decoded = ImageCompressionSettings::fromJson(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->maxConcurrentTasks, 1);
    EXPECT_EQ(decoded->pasteReplaceWhitelistBundleIDs, QStringList({"com.apple.Notes"}));
    json["pasteReplaceWhitelistBundleIDs"] = {"com.apple.Notes", " com.apple.Notes ", ""};
    EXPECT_EQ(ImageCompressionSettings::fromJson(json)->pasteReplaceWhitelistBundleIDs,
              QStringList({"com.apple.Notes"}));
    json["pasteReplaceWhitelistBundleIDs"] = Json::array();
    EXPECT_TRUE(ImageCompressionSettings::fromJson(json)->pasteReplaceWhitelistBundleIDs.isEmpty());
    json.erase("quality");
    EXPECT_FALSE(ImageCompressionSettings::fromJson(json));

    Json conversion = ImageFormatConversionSettings{}.toJson();
    conversion.erase("deleteOriginalAfterConversion");
    EXPECT_FALSE(ImageFormatConversionSettings::fromJson(conversion)->deleteOriginalAfterConversion);
    conversion.erase("fileSuffix");
    EXPECT_FALSE(ImageFormatConversionSettings::fromJson(conversion));

    Json video = VideoCompressionSettings::defaultSettings().toJson();
    EXPECT_EQ(video["h264Profile"], "auto");
    video.erase("maxConcurrentTasks");
    EXPECT_EQ(VideoCompressionSettings::fromJson(video)->maxConcurrentTasks, 1);
    video["codec"] = "vp9";
    EXPECT_FALSE(VideoCompressionSettings::fromJson(video));
}

TEST(CompressionPresets, ValuesSummariesAndFormats)
{
    using IP = ImageCompressionSettings::Preset;
    using OF = ImageCompressionSettings::OutputFormat;
    const auto small = ImageCompressionSettings::presetSettings(IP::smallFile);
    EXPECT_EQ(small.maxLongEdge, 1600);
    EXPECT_EQ(small.targetSizeKB, 300);
    const auto high = ImageCompressionSettings::presetSettings(IP::highQuality);
    EXPECT_EQ(high.outputFormat, OF::heif);
    EXPECT_TRUE(high.preserveMetadata);
    EXPECT_EQ(ImageCompressionSettings::presetSettings(IP::custom), ImageCompressionSettings::defaultSettings());

    using VP = VideoCompressionSettings::Preset;
    const auto hq = VideoCompressionSettings::presetSettings(VP::highQuality);
    EXPECT_EQ(hq.codec, VideoCompressionSettings::Codec::hevc);
    EXPECT_EQ(hq.container, VideoCompressionSettings::Container::mov);
    const auto lossless = VideoCompressionSettings::presetSettings(VP::lossless);
    EXPECT_EQ(lossless.audioCodec, VideoCompressionSettings::AudioCodec::passthrough);
    EXPECT_EQ(lossless.videoQuality, 1.0);

    ImageCompressionSettings custom = ImageCompressionSettings::defaultSettings();
    custom.preset = IP::custom;
    custom.quality = 0.6;
    custom.maxLongEdge = 2000;
    custom.targetSizeKB = 500;
    EXPECT_EQ(custom.summaryText(), QStringLiteral("JPEG · Quality 60% · 2000px · ≤ 500KB"));
    custom.quality = 0.29;  // a hundredfold of 28.999… must still read 29
    custom.maxLongEdge = 0;
    custom.targetSizeKB = 0;
    EXPECT_EQ(custom.summaryText(), QStringLiteral("JPEG · Quality 29% · Original · auto"));

    VideoCompressionSettings video = VideoCompressionSettings::defaultSettings();
    video.preset = VP::custom;
    video.compressionMode = VideoCompressionSettings::CompressionMode::bitrate;
    video.videoBitrateKbps = 2500;
    video.maxLongEdge = 0;
    video.frameRate = 0;
    video.disableAudio = true;
    EXPECT_EQ(video.summaryText(), QStringLiteral("H.264 · 2500 kbps · Original · Original · No Audio"));

    EXPECT_EQ(ImageCompressionSettings::supportedFormats({OF::webp, OF::png, OF::jpeg}),
              QList<OF>({OF::jpeg, OF::png, OF::webp}));
    EXPECT_EQ(ImageCompressionSettings::preferredDefault(QList<OF>{}), OF::jpeg);
    EXPECT_EQ(ImageCompressionSettings::preferredDefault(QList<OF>{OF::png, OF::webp}), OF::png);
    // This machine writes at least PNG and JPEG through Qt's image writers.
    EXPECT_TRUE(ImageCompressionSettings::supportedFormats().contains(OF::png));
    EXPECT_TRUE(ImageCompressionSettings::supportedFormats().contains(OF::jpeg));
}

TEST(LenientDecoding, CornerStyleAndSearchEngine)
{
    using P = ToolbarCornerStyle::Preset;
    EXPECT_EQ(ToolbarCornerStyle::fromJson(parse(R"({"preset":"pill"})")), ToolbarCornerStyle::makePreset(P::pill));
    EXPECT_EQ(ToolbarCornerStyle::fromJson(parse(R"({"custom":9.5})")), ToolbarCornerStyle::makeCustom(9.5));
    EXPECT_EQ(ToolbarCornerStyle::fromJson(parse("{}")), ToolbarCornerStyle::makePreset(P::rounded));
    EXPECT_EQ(ToolbarCornerStyle::fromJson(parse(R"({"preset":"square","custom":20})")),
              ToolbarCornerStyle::makePreset(P::square));
    EXPECT_FALSE(ToolbarCornerStyle::fromJson(parse(R"({"preset":"oval"})")));

    EXPECT_FALSE(SearchEngine::fromJson(parse(R"({"id":"00000000-0000-0000-0000-000000000001","name":"x"})")));
    const auto& engines = SearchEngine::builtInEngines();
    ASSERT_EQ(engines.size(), 14);
    EXPECT_EQ(engines[9].id, "00000000-0000-0000-0000-000000000010");
    SearchEngine renamed = engines[0];
    renamed.name = "Other";
    EXPECT_NE(renamed, engines[0]);
}

TEST(SystemMenuItems, RawValuesAndTitles)
{
    using namespace SystemMenuItems;
    EXPECT_EQ(fromRawValue("selectAll:"), SystemMenuItem::selectAll);
    EXPECT_EQ(fromRawValue("Edit"), SystemMenuItem::editMenu);
    EXPECT_FALSE(fromRawValue("edit"));
    EXPECT_TRUE(matchesTitle(SystemMenuItem::paste, QStringLiteral("Einfügen")));
    EXPECT_FALSE(matchesTitle(SystemMenuItem::paste, QStringLiteral("einfügen")));
    EXPECT_FALSE(matchesTitle(SystemMenuItem::paste, QStringLiteral(" Paste")));
    EXPECT_TRUE(matchesTitle(SystemMenuItem::paste, QStringLiteral("Уметни")));
    EXPECT_TRUE(matchesTitle(SystemMenuItem::selectAll, QStringLiteral("Összes kijelölése")));
    EXPECT_EQ(titles(SystemMenuItem::copy).size(), 35);
    EXPECT_EQ(titles(SystemMenuItem::paste).size(), 35);
    EXPECT_EQ(titles(SystemMenuItem::cut).size(), 33);
    EXPECT_EQ(titles(SystemMenuItem::selectAll).size(), 35);
    EXPECT_EQ(titles(SystemMenuItem::editMenu).size(), 33);
    EXPECT_EQ(keyCode(SystemMenuItem::cut), 7);
}

ClipboardHistoryCombinedPasteAction action(const QString& id, double createdAt, std::optional<ShortcutRecord> shortcut,
                                           ClipboardPasteActionTriggerMode mode)
{
    ClipboardHistoryCombinedPasteAction a;
    a.id = id;
    a.createdAt = createdAt;
    a.shortcut = shortcut;
    a.triggerMode = mode;
    return a;
}

TEST(CombinedPaste, DecodingDefaultsAndClamps)
{
    using Mode = ClipboardPasteActionTriggerMode;
    const auto empty = ClipboardHistoryCombinedPasteAction::fromJson(parse("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->id.size(), 36);
    EXPECT_EQ(empty->triggerMode, Mode::shortcutWithNumber);
    EXPECT_EQ(empty->fixedCount, 3);
    EXPECT_TRUE(empty->isEnabled);
    EXPECT_FALSE(empty->triggerDigit);

    EXPECT_EQ(ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"triggerDigit":12})"))->triggerDigit, 9);
    EXPECT_EQ(ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"triggerDigit":-4})"))->triggerDigit, 0);
    EXPECT_FALSE(
        ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"triggerDigit":3,"triggerMode":"directShortcut"})"))
            ->triggerDigit);
    EXPECT_EQ(ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"fixedCount":60000})"))->fixedCount, 50000);
    EXPECT_EQ(
        ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"itemPosition":"custom","customItemIndex":5000})"))
            ->customItemIndex,
        999);
    EXPECT_FALSE(ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"itemPosition":"last","customItemIndex":5})"))
                     ->customItemIndex);
    const auto tap = ClipboardHistoryCombinedPasteAction::fromJson(
        parse(R"({"triggerMode":"editableDoubleTap","shortcut":{"keyCode":9,"modifierFlags":1048576}})"));
    EXPECT_EQ(tap->gestureShortcutTiming, ClipboardPasteActionGestureShortcutTiming::after);
    EXPECT_FALSE(ClipboardHistoryCombinedPasteAction::fromJson(
                     parse(R"({"sourceFilter":"favorites","sourceTagID":"00000000-0000-0000-0000-000000000001"})"))
                     ->sourceTagID);
    EXPECT_EQ(ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"id":"   ","name":"  "})"))->id.size(), 36);
    EXPECT_FALSE(ClipboardHistoryCombinedPasteAction::fromJson(parse(R"({"format":"tabs"})")));
    EXPECT_FALSE(RecordCoding::decodeList<ClipboardHistoryCombinedPasteAction>(parse(R"([{}, {"kind":5}])")));

    ClipboardHistoryCombinedPasteAction noDigit;
    noDigit.id = "a";
    noDigit.fixedCount.reset();
    const Json encoded = noDigit.toJson();
    EXPECT_EQ(encoded["triggerDigit"], 1);
    EXPECT_EQ(encoded["fixedCount"], 3);
}

TEST(CombinedPaste, NormalisationAndTriggerKeys)
{
    using Mode = ClipboardPasteActionTriggerMode;
    const ShortcutRecord base(9, cmd | shift);
    const auto two = normalizeClipboardHistoryCombinedPasteActions(
        {action("new", 2, base, Mode::shortcutWithNumber), action("old", 1, base, Mode::shortcutWithNumber)});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].id, "old");
    EXPECT_EQ(two[0].triggerMode, Mode::directShortcut);
    EXPECT_EQ(two[0].shortcut->keyCode, 18);
    EXPECT_EQ(two[1].shortcut->keyCode, 19);

    const auto same = normalizeClipboardHistoryCombinedPasteActions(
        {action("b", 5, base, Mode::directShortcut), action("a", 5, base, Mode::directShortcut)});
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0].id, "b");

    const auto gestures = normalizeClipboardHistoryCombinedPasteActions(
        {action("g1", 1, std::nullopt, Mode::editableDoubleTap), action("g2", 2, std::nullopt, Mode::editableDoubleTap),
         action("d1", 3, std::nullopt, Mode::directShortcut), action("d2", 4, std::nullopt, Mode::directShortcut)});
    ASSERT_EQ(gestures.size(), 3);
    EXPECT_EQ(gestures[0].id, "g2");

    auto withDigit = action("x", 1, std::nullopt, Mode::shortcutWithNumber);
    withDigit.triggerDigit = 12;
    EXPECT_EQ(normalizeClipboardHistoryCombinedPasteActions({withDigit})[0].triggerDigit, 9);
    QList<ClipboardHistoryCombinedPasteAction> many;
    for (int i = 0; i < 11; ++i)
        many.append(action(QString::number(100 + i), i, i == 10 ? std::optional(ShortcutRecord(9, ctrl)) : std::nullopt,
                           Mode::shortcutWithNumber));
    const auto tenth = normalizeClipboardHistoryCombinedPasteActions(many)[10];
    EXPECT_EQ(tenth.shortcut, ShortcutRecord(18, ctrl));  // position 10 → first default digit

    const auto once = normalizeClipboardHistoryCombinedPasteActions(two);
    EXPECT_EQ(normalizeClipboardHistoryCombinedPasteActions(once), once);
    auto spaced = action(" a ", 1, std::nullopt, Mode::directShortcut);
    EXPECT_EQ(normalizeClipboardHistoryCombinedPasteActions({spaced})[0].id, " a ");

    const auto direct = action("x", 1, ShortcutRecord(18, cmd, Codes{55}, true), Mode::directShortcut);
    EXPECT_EQ(combinedPasteTriggerKey(direct), QStringLiteral("modedirectShortcut.dnone.gnone.k18.m1048576.c55.s1.t1"));
    EXPECT_EQ(makeDirectCombinedPasteShortcut(ShortcutRecord(59, ctrl), 5, false), ShortcutRecord(23, ctrl, Codes{59}));
}

TEST(ModelRecords, DragTriggerConfigReading)
{
    EXPECT_EQ(DragTriggerConfig::fromJson(parse("{}")), DragTriggerConfig::defaultConfiguration());
    const auto legacy = DragTriggerConfig::fromJson(parse(
        R"({"angleSpacing":30,"toolbarDirectionSlotIndices":[0,3],"directionMappings":[{"slotIndex":3},{"slotIndex":20}]})"));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->angleSpacing, 45);
    EXPECT_EQ(legacy->toolbarDirectionSlotIndices, QSet<int>({0, 2}));
    ASSERT_EQ(legacy->directionMappings.size(), 1);
    EXPECT_EQ(legacy->directionMappings[0].slotIndex, 2);
    EXPECT_EQ(DragTriggerConfig::fromJson(parse(R"({"angleSpacing":120,"toolbarDirectionSlotIndices":[5]})"))
                  ->toolbarDirectionSlotIndices,
              QSet<int>({5}));
    EXPECT_FALSE(DragTriggerConfig::fromJson(parse(R"({"mode":"sideways"})")));
    EXPECT_FALSE(DragTriggerConfig::fromJson(parse(R"({"directionMappings":[{"isEnabled":true}]})")));

    DragTriggerConfig eight;
    eight.toolbarDirectionSlotIndices = {1, 2};
    EXPECT_EQ(eight.withAngleSpacing(90).toolbarDirectionSlotIndices, QSet<int>({1}));
    DragTriggerConfig four = DragTriggerConfig::defaultConfiguration().withAngleSpacing(90);
    four.toolbarDirectionSlotIndices = {3};
    EXPECT_EQ(four.withAngleSpacing(45).toolbarDirectionSlotIndices, QSet<int>({6}));
    EXPECT_FALSE(DragTriggerConfig::defaultConfiguration().toJson().contains("shortcut"));
}

TEST(ModelRecords, CloneConfigurationsAndCategories)
{
    const char* two = R"({"multiSearch":{"_0":{}},"translation":{"_0":{}}})";
    for (const char* text : {two, "{}", R"({"other":{}})"}) {
        try {
            BuiltInActionConfiguration::fromJsonOrThrow(parse(text));
            ADD_FAILURE() << text;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.description, "Invalid number of keys found, expected one.");
        }
    }
    const auto download = BuiltInActionConfiguration::fromJson(parse(R"({"downloadFile":{"_0":{}},"x":1})"));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->toJson().dump(), R"({"downloadFile":{"_0":{}}})");
    EXPECT_FALSE(BuiltInActionConfiguration::fromJson(
        parse(R"({"translation":{"_0":{"sourceLanguage":{"code":"auto"},"targetLanguage":{"code":"de_DE"}}}})")));
    const auto search = BuiltInActionConfiguration::fromJson(parse(
        R"({"multiSearch":{"_0":{"availableEngines":[],"selectedEngineIDs":["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000001"]}}})"));
    EXPECT_EQ(std::get<MultiSearchActionConfiguration>(search->payload).selectedEngineIDs.size(), 1);

    BuiltInActionCloneConfig clone{" c1 ", "com.Quivyx.actions.compress_image", "n", 1, std::nullopt};
    EXPECT_EQ(clone.actionIdentifier(), "com.Quivyx.actions.clone.c1");
    BuiltInActionCloneConfig prefixed{"com.Quivyx.actions.clone.c2", "com.Quivyx.actions.translate", "n", 1,
                                      std::nullopt};
    EXPECT_EQ(prefixed.actionIdentifier(), "com.Quivyx.actions.clone.c2");
    BuiltInActionCloneConfig cycleA{"a", "com.Quivyx.actions.clone.b", "n", 1, std::nullopt};
    BuiltInActionCloneConfig cycleB{"b", "com.Quivyx.actions.clone.a", "n", 1, std::nullopt};
    const QList clones = {clone, prefixed, cycleA, cycleB};
    CloneRegistry::setLookup([clones](const QString& id) { return BuiltInActionCloneConfig::find(id, clones); });
    using C = BuiltInActionCategory;
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier("com.Quivyx.actions.clone.c1"), C::file);
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier("com.Quivyx.actions.clone.c2"), C::text);
    EXPECT_EQ(CloneRegistry::resolve("com.Quivyx.actions.clone.a"), "com.Quivyx.actions.clone.a");
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier("com.Quivyx.clipboardHistory.pasteAction.  "), C::text);
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier("com.Quivyx.clipboardHistory.pasteAction.x"), C::shortcut);
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier("com.Quivyx.actions.send_keyboard_shortcut.r"), C::shortcut);
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier("com.Quivyx.actions.send_keyboard_shortcutX"), C::text);
    EXPECT_TRUE(BuiltInActionCloneConfig::find("  com.Quivyx.actions.clone.c1 ", clones));
    EXPECT_FALSE(BuiltInActionCloneConfig::find("  ", clones));
    CloneRegistry::setLookup({});

    const auto parsed = KeyboardShortcutRelayActionConfig::parseActionIdentifier("r1");
    EXPECT_EQ(parsed->first, "com.Quivyx.actions.send_keyboard_shortcut.r1");
    EXPECT_FALSE(KeyboardShortcutRelayActionConfig::fromJson(parse(R"({"id":"a","createdAt":1})")));

    // The relay stores its icon under the same keys as an icon customization.
    const auto relay = KeyboardShortcutRelayActionConfig::fromJson(
        parse(R"({"id":"a","displayName":"A","createdAt":1,"iconName":"bolt","iconType":"lottie","iconScale":1.5})"));
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->iconName, QStringLiteral("bolt"));
    EXPECT_EQ(relay->iconType, PluginIconType::lottie);
    EXPECT_EQ(relay->toJson()["iconScale"], 1.5);
    EXPECT_EQ(KeyboardShortcutRelayActionConfig::fromJson(relay->toJson()), relay);
    EXPECT_FALSE(KeyboardShortcutRelayActionConfig::fromJson(
        parse(R"({"id":"a","displayName":"A","createdAt":1,"iconType":"nope"})")));
}

TEST(ModelRecords, EdgeLauncherConfiguration)
{
    const auto defaults = EdgeLauncherConfiguration::defaultConfiguration();
    ASSERT_EQ(defaults.screens.size(), 1);
    EXPECT_EQ(defaults.screens[0].items.size(), 2);
    EXPECT_EQ(EdgeLauncherConfiguration::fromJson(defaults.toJson()), defaults);
    const auto minimal = EdgeLauncherConfiguration::fromJson(parse(
        R"({"isEnabled":false,"globalVisibilityMode":"alwaysVisible","hideInFullScreenApps":true,"screens":[]})"));
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->screens.isEmpty());
    EXPECT_EQ(minimal->appearance, EdgeLauncherAppearance{});
    EXPECT_FALSE(EdgeLauncherConfiguration::fromJson(
        parse(R"({"isEnabled":true,"globalVisibilityMode":"autoHide","screens":[]})")));
}

}  // namespace

#include "shortcuts/model/ShortcutLogDescription.h"

namespace {
TEST(ModelRecords, ShortcutLogDescription)
{
    EXPECT_EQ(describeModifierFlags(0x800000), "none");
    EXPECT_EQ(describeModifierFlags(cmd | ctrl | ShortcutRecord::capsLockFlag), "control+command+capsLock");
    EXPECT_EQ(
        shortcutLogDescription(ShortcutRecord(55, cmd, Codes{55, 60}, true, 2)),
        QStringLiteral("Ctrl(L)+Shift(R) ×2{keyCode=0x37,flags=command,modifierKeyCodes=[0x37,0x3C],strict=true,tapCount=2}"));
    EXPECT_EQ(shortcutLogDescription(ShortcutRecord(11, shift)),
              QStringLiteral("Shift+B{keyCode=0xB,flags=shift,modifierKeyCodes=[nil],strict=false,tapCount=1}"));
}
}  // namespace

#include "settings/DesktopColorScheme.h"

namespace {
TEST(DesktopColorSchemeValues, PortalValues)
{
    EXPECT_EQ(DesktopColorScheme::preferenceFromValue(QVariant(1u)), true);
    EXPECT_EQ(DesktopColorScheme::preferenceFromValue(QVariant(2u)), false);
    EXPECT_EQ(DesktopColorScheme::preferenceFromValue(QVariant(0u)), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::preferenceFromValue(QVariant::fromValue(QDBusVariant(QVariant(1u)))), true);
    EXPECT_EQ(DesktopColorScheme::preferenceFromValue(QVariant()), std::nullopt);
}
}  // namespace

#include "foundation/Scheduler.h"
#include "settings/Debouncer.h"

namespace {
TEST(DebouncerTest, OnlyTheLastScheduledActionRuns)
{
    ScopedVirtualScheduler clock;
    QStringList ran;
    Debouncer debouncer(0.1);
    debouncer.schedule([&] { ran << "first"; });
    clock.scheduler.advance(50ms);
    debouncer.schedule([&] { ran << "second"; });
    clock.scheduler.advance(90ms);
    EXPECT_TRUE(ran.isEmpty());
    clock.scheduler.advance(20ms);
    EXPECT_EQ(ran, QStringList({"second"}));
    debouncer.schedule([&] { ran << "zero"; }, 0.0);
    clock.scheduler.runDue();
    EXPECT_EQ(ran.last(), "zero");
    debouncer.schedule([&] { ran << "cancelled"; });
    debouncer.cancel();
    clock.scheduler.advance(1s);
    EXPECT_FALSE(ran.contains("cancelled"));
}
}  // namespace

#include "actions/model/PluginActionPresentation.h"

namespace {
TEST(ModelRecords, PluginActionTitleAndIcon)
{
    const auto single =
        PluginActionPresentation::make(1, "Action", "Plugin", QStringLiteral("own"), QStringLiteral("main.lottie"),
                                       PluginIconType::lottie, PluginLottieStillFrame::last());
    EXPECT_EQ(single.title, "Plugin");
    EXPECT_EQ(single.iconName, QStringLiteral("main.lottie"));
    EXPECT_EQ(single.iconType, PluginIconType::lottie);
    const auto own =
        PluginActionPresentation::make(2, "Action", "Plugin", QStringLiteral("own"), QStringLiteral("main.lottie"),
                                       PluginIconType::lottie, PluginLottieStillFrame::last());
    EXPECT_EQ(own.title, "Action");
    EXPECT_EQ(own.iconName, QStringLiteral("own"));
    EXPECT_FALSE(own.iconType);
    EXPECT_FALSE(own.iconLottieStillFrame);
    const auto shared = PluginActionPresentation::make(2, "Action", "Plugin", std::nullopt, QStringLiteral("main"),
                                                       PluginIconType::file, std::nullopt);
    EXPECT_EQ(shared.iconName, QStringLiteral("main"));
    EXPECT_EQ(shared.iconType, PluginIconType::file);
}
}  // namespace
