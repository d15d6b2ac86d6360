#include <gtest/gtest.h>

#include <QTimeZone>

#include "diagnostics/LogEntry.h"
#include "diagnostics/LogManager.h"

namespace {

LogEntry sampleEntry()
{
    LogEntry entry;
    entry.id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    entry.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    entry.level = LogLevel::warning;
    entry.category = QStringLiteral("D04");
    entry.message = QStringLiteral("TOOLBAR hide reason=keyboard-event");
    entry.sourceApp = QStringLiteral("Notes");
    entry.function = QStringLiteral("redacted");
    entry.file = QStringLiteral("redacted");
    return entry;
}

TEST(LogLevel, TextsAreExactAndCaseSensitive)
{
    const std::vector<std::pair<QString, std::optional<LogLevel>>> cases = {
        {"DEBUG", LogLevel::debug},      {"INFO", LogLevel::info},
        {"WARN", LogLevel::warning},     {"ERROR", LogLevel::error},
        {"PRIVATE", LogLevel::private_}, {"WARNING", std::nullopt},
        {"warn", std::nullopt},          {"", std::nullopt},
        {"info", std::nullopt},
    };
    for (const auto& [text, level] : cases) {
        EXPECT_EQ(logLevelFromString(text), level) << text.toStdString();
        if (level) EXPECT_EQ(toString(*level), text);
    }
}

TEST(LogEntry, EncodesKeysInOrderWithoutIdOrAbsentOptionals)
{
    const OrderedJson json = sampleEntry().toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"timestamp", "level", "category", "message", "sourceApp", "function",
                                              "file", "line", "isUserVisible"}));
    EXPECT_EQ(json["level"], "WARN");
    EXPECT_EQ(json.dump().find("11111111"), std::string::npos);

    LogEntry full = sampleEntry();
    full.sourceAppBundleID = QStringLiteral("com.apple.Notes");
    full.operationID = QStringLiteral("clip-sync-ABCDEF12");
    full.diagnosticSessionID = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    keys.clear();
    const OrderedJson fullJson = full.toJson();
    for (auto it = fullJson.begin(); it != fullJson.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"timestamp", "level", "category", "message", "sourceApp",
                                              "sourceAppBundleID", "function", "file", "line", "operationID",
                                              "diagnosticSessionID", "isUserVisible"}));
}

TEST(LogEntry, DecodesStrictlyWithNewIdentity)
{
    const Json encoded = Json::parse(sampleEntry().toJson().dump());
    auto first = LogEntry::fromJson(encoded);
    auto second = LogEntry::fromJson(encoded);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->timestamp, sampleEntry().timestamp);
    EXPECT_EQ(first->level, LogLevel::warning);
    EXPECT_EQ(first->sourceApp, QStringLiteral("Notes"));
    EXPECT_FALSE(first->sourceAppBundleID || first->operationID || first->diagnosticSessionID);

    for (const char* key : {"timestamp", "level", "category", "message", "function", "file", "line", "isUserVisible"}) {
        Json missing = encoded;
        missing.erase(key);
        EXPECT_FALSE(LogEntry::fromJson(missing)) << key;
    }
    Json badLevel = encoded;
    badLevel["level"] = "WARNING";
    EXPECT_FALSE(LogEntry::fromJson(badLevel));
    Json wrongType = encoded;
    wrongType["line"] = "0";
    EXPECT_FALSE(LogEntry::fromJson(wrongType));
    Json nullOptional = encoded;
    nullOptional["operationID"] = nullptr;
    nullOptional["unknownKey"] = 5;
    auto decoded = LogEntry::fromJson(nullOptional);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->operationID);
}

TEST(CategoryCode, MapsComponentsToTags)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"DiagnosticSession", "D01"},
        {"ConfigurationSnapshot", "D01"},
        {"EventMonitor", "D02"},
        {"ShortcutTrace", "D03"},
        {"GlobalShortcutManager", "D03"},
        {"CarbonHotkeyManager", "D03"},
        {"ToolbarCoordinator", "D04"},
        {"NativeToolbarPresenter", "D04"},
        {"ToolbarObserver", "D04"},
        {"StandardToolbarRoute", "D04"},
        {"SelectionDiagnostic", "D04"},
        {"CoreBridge", "D05"},
        {"ClipboardHistorySync", "D06"},
        {"ClipboardHistory", "D06"},
        {"Debug", "Debug"},
        {"D03", "D03"},
        {"debug", "D00"},
        {"", "D00"},
        {"AppRouting", "D00"},
        {"eventmonitor", "D00"},
    };
    for (const auto& [category, code] : cases) EXPECT_EQ(diagnosticCategoryCode(category), QString(code)) << category;
    EXPECT_EQ(diagnosticCategoryCode(QStringLiteral("ToolbarObserver")), QStringLiteral("D04"));
}

TEST(SystemLogLine, BracketsTimeSourceCodeAndOperation)
{
    LogEntry entry = sampleEntry();
    entry.timestamp = QDateTime(QDate(2026, 1, 2), QTime(14, 3, 7, 125), Qt::LocalTime);
    entry.category = QStringLiteral("D01");
    entry.sourceApp = QStringLiteral("Quivyx");
    entry.message = QStringLiteral("hello");
    EXPECT_EQ(LogManager::systemLogLine(entry), QStringLiteral("[14:03:07.125] [Quivyx] [D01] hello"));

    const std::vector<std::pair<std::optional<QString>, QString>> operations = {
        {QStringLiteral("clip-sync-12349F3A"), QStringLiteral("[14:03:07.125] [Notes] [D06 [9F3A]] hello")},
        {QStringLiteral("ab"), QStringLiteral("[14:03:07.125] [Notes] [D06 [ab]] hello")},
        {QString(), QStringLiteral("[14:03:07.125] [Notes] [D06 []] hello")},
        {std::nullopt, QStringLiteral("[14:03:07.125] [Notes] [D06] hello")},
    };
    entry.sourceApp = QStringLiteral("Notes");
    entry.category = QStringLiteral("D06");
    for (const auto& [operation, line] : operations) {
        entry.operationID = operation;
        EXPECT_EQ(LogManager::systemLogLine(entry), line);
    }
    entry.sourceApp.reset();
    entry.operationID.reset();
    EXPECT_EQ(LogManager::systemLogLine(entry), QStringLiteral("[14:03:07.125] [System] [D06] hello"));
}

TEST(RegisteredHotkeyIDList, IdentifierColonDecimalIdInOrder)
{
    EXPECT_EQ(registeredHotkeyIDList({{"b", 2}, {"a", 10}}), (QStringList{"b:2", "a:10"}));
    EXPECT_TRUE(registeredHotkeyIDList({}).isEmpty());
}

}  // namespace
