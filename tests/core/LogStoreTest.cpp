#include "CoreTestSupport.h"

#include "core/InMemoryLogStore.h"
#include "core/LogEntry.h"
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace QuivyxCore;

TEST(CoreLogEntry, CodingOfTheReducedRecord)
{
    EXPECT_EQ(toString(LogLevel::warning), QStringLiteral("WARN"));
    EXPECT_EQ(fromString<LogLevel>(QStringLiteral("WARNING")), std::nullopt);
    EXPECT_EQ(fromString<LogLevel>(QStringLiteral("warn")), std::nullopt);

    LogEntry entry;
    entry.id = Uuid::make();
    entry.timestamp = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 456), Qt::LocalTime);
    entry.level = LogLevel::warning;
    entry.category = QStringLiteral("D01");
    entry.message = QStringLiteral("TOOLBAR shown");
    entry.function = entry.file = QStringLiteral("redacted");
    const OrderedJson json = entry.toJson();
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys,
              (QStringList{"timestamp", "level", "category", "message", "function", "file", "line", "isUserVisible"}));
    EXPECT_EQ(json["level"], "WARN");
    EXPECT_EQ(entry.timeText(), QStringLiteral("10:20:30.456"));

    const Json plain = Json::parse(json.dump());
    const auto a = LogEntry::fromJson(plain);
    const auto b = LogEntry::fromJson(plain);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.message, entry.message);
    EXPECT_EQ(a.timestamp, entry.timestamp);
    EXPECT_FALSE(a.sourceApp.has_value());
    Json missing = plain;
    missing.erase("isUserVisible");
    EXPECT_THROW(LogEntry::fromJson(missing), ::DecodingError);
    Json badLevel = plain;
    badLevel["level"] = "WARNING";
    EXPECT_THROW(LogEntry::fromJson(badLevel), ::DecodingError);
}

TEST(CoreInMemoryLogStore, KeepsTheNewestTwoHundredAndPostsEveryChange)
{
    coreTestApp();
    auto& store = InMemoryLogStore::shared();
    store.clear();
    QCoreApplication::processEvents();
    int posts = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(InMemoryLogStore::didUpdateLogsNotification,
                                                                       [&](const Notification&) { ++posts; });
    for (int i = 0; i < 205; ++i) {
        LogEntry entry;
        entry.message = QString::number(i);
        store.addLog(entry);
    }
    QCoreApplication::processEvents();
    const auto logs = store.logs();
    ASSERT_EQ(logs.size(), 200);
    EXPECT_EQ(logs.first().message, QStringLiteral("5"));
    EXPECT_EQ(logs.last().message, QStringLiteral("204"));
    EXPECT_EQ(posts, 205);
    store.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.logs().isEmpty());
    EXPECT_EQ(posts, 206);
    NotificationCenter::defaultCenter().removeObserver(token);
}
