#include "TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>

#include <cmath>
#include <thread>

namespace {
// A fresh suite in a private home: the suite object is reused by name, so each test names its own.
struct Fixture {
    TemporaryHome home;
    ScopedVirtualScheduler virt;
    UserDefaults& suite;
    explicit Fixture(const char* name) : suite(UserDefaults::suite(QString::fromLatin1(name))) { suite.reload(); }
    QByteArray fileText() const
    {
        QFile f(suite.filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
}  // namespace

TEST(UserDefaults, TypedValuesRoundTripThroughTheFile)
{
    testApp();
    Fixture f("test.roundtrip");
    const QDateTime date = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    f.suite.set("bool", true);
    f.suite.set("int", 42);
    f.suite.set("big", qint64(9007199254740993LL));
    f.suite.set("double", 2.0);
    f.suite.set("string", QStringLiteral("héllo"));
    f.suite.set("data", QByteArray("\x00\x01\xff", 3));
    f.suite.set("date", date);
    f.suite.set("array", QVariantList{1, "two", 3.5, QVariantList{false}});
    f.suite.set("dict", QVariantMap{{"a", 1}, {"$data", "looks like a tag"}});
    f.suite.set("strings", QStringList{"x", "y"});
    f.suite.set("nan", std::nan(""));
    f.suite.synchronize();
    EXPECT_TRUE(QFile::exists(QDir(f.home.path()).filePath("config/test.roundtrip.json")));
    EXPECT_EQ(QFile(f.suite.filePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    f.suite.reload();
    auto type = [&](const char* key) { return f.suite.object(QString::fromLatin1(key)).typeId(); };
    EXPECT_EQ(type("bool"), QMetaType::Bool);
    EXPECT_EQ(type("int"), QMetaType::LongLong);
    EXPECT_EQ(type("double"), QMetaType::Double);  // 2.0 stays a double
    EXPECT_EQ(type("string"), QMetaType::QString);
    EXPECT_EQ(type("data"), QMetaType::QByteArray);
    EXPECT_EQ(type("date"), QMetaType::QDateTime);
    EXPECT_EQ(type("array"), QMetaType::QVariantList);
    EXPECT_EQ(type("dict"), QMetaType::QVariantMap);
    EXPECT_TRUE(f.suite.boolForKey("bool"));
    EXPECT_EQ(f.suite.integerForKey("int"), 42);
    EXPECT_EQ(f.suite.integerForKey("big"), 9007199254740993LL);
    EXPECT_EQ(f.suite.doubleForKey("double"), 2.0);
    EXPECT_EQ(f.suite.stringForKey("string"), QStringLiteral("héllo"));
    EXPECT_EQ(f.suite.dataForKey("data"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(f.suite.dateForKey("date"), date);
    EXPECT_EQ(f.suite.arrayForKey("array"), (QVariantList{qint64(1), "two", 3.5, QVariantList{false}}));
    EXPECT_EQ(f.suite.dictionaryForKey("dict"), (QVariantMap{{"a", qint64(1)}, {"$data", "looks like a tag"}}));
    EXPECT_EQ(f.suite.stringArrayForKey("strings"), (QStringList{"x", "y"}));
    EXPECT_TRUE(std::isnan(f.suite.doubleForKey("nan")));
    EXPECT_EQ(f.suite.keys().size(), 11);
}

TEST(UserDefaults, DefaultsRemovalAndCoercions)
{
    testApp();
    Fixture f("test.coercion");
    f.suite.registerDefaults({{"limit", 5}, {"name", "default"}});
    EXPECT_EQ(f.suite.integerForKey("limit"), 5);
    EXPECT_FALSE(f.suite.hasStoredValue("limit"));
    f.suite.set("limit", 9);
    EXPECT_EQ(f.suite.integerForKey("limit"), 9);
    f.suite.remove("limit");
    EXPECT_EQ(f.suite.integerForKey("limit"), 5);
    f.suite.set("name", QVariant());  // invalid removes
    EXPECT_EQ(f.suite.stringForKey("name"), QStringLiteral("default"));
    EXPECT_FALSE(f.suite.object("absent").isValid());
    EXPECT_TRUE(f.suite.stringForKey("absent").isNull());

    struct Case {
        QVariant value;
        bool asBool;
        qint64 asInt;
        double asDouble;
        QString asString;
    };
    const Case cases[] = {
        {true, true, 1, 1.0, "1"},
        {qint64(0), false, 0, 0.0, "0"},
        {3.7, true, 3, 3.7, "3.7"},
        {2.0, true, 2, 2.0, "2"},
        {QStringLiteral("YES"), true, 0, 0.0, "YES"},
        {QStringLiteral("12abc"), true, 12, 12.0, "12abc"},
        {QStringLiteral(" 2.5"), true, 2, 2.5, " 2.5"},
        {QStringLiteral("no"), false, 0, 0.0, "no"},
        {QByteArray("x"), false, 0, 0.0, QString()},
        {QVariantList{1}, false, 0, 0.0, QString()},
    };
    for (const Case& c : cases) {
        f.suite.set("v", c.value);
        EXPECT_EQ(f.suite.boolForKey("v"), c.asBool) << c.value.toString().toStdString();
        EXPECT_EQ(f.suite.integerForKey("v"), c.asInt) << c.value.toString().toStdString();
        EXPECT_DOUBLE_EQ(f.suite.doubleForKey("v"), c.asDouble) << c.value.toString().toStdString();
        EXPECT_EQ(f.suite.stringForKey("v"), c.asString) << c.value.toString().toStdString();
    }
    f.suite.set("v", QVariantList{1, "a"});
    EXPECT_TRUE(f.suite.stringArrayForKey("v").isEmpty());
    EXPECT_TRUE(f.suite.dictionaryForKey("v").isEmpty());
    f.suite.set("v", QVariant::fromValue(QSize(1, 2)));  // not storable: refused, old value kept
    EXPECT_EQ(f.suite.arrayForKey("v").size(), 2);
}

TEST(UserDefaults, WritesAreDebouncedAtomicAndNotified)
{
    testApp();
    Fixture f("test.debounce");
    QStringList changed;
    NotificationObservation observation(
        NotificationCenter::defaultCenter(),
        NotificationCenter::defaultCenter().addObserver(
            UserDefaults::didChangeNotification,
            [&](const Notification& n) { changed << n.userInfo.value("key").toString(); }, &f.suite));
    f.suite.set("a", 1);
    f.suite.set("b", 2);
    f.suite.set("b", 2);  // unchanged: no notification
    EXPECT_EQ(changed, (QStringList{"a", "b"}));
    EXPECT_FALSE(QFile::exists(f.suite.filePath()));
    f.virt.scheduler.advance(fromSeconds(UserDefaults::writeDelay / 2));
    EXPECT_FALSE(QFile::exists(f.suite.filePath()));
    f.virt.scheduler.advance(fromSeconds(UserDefaults::writeDelay));
    EXPECT_TRUE(f.fileText().contains("\"b\": 2"));
    // No temporary files left beside it.
    EXPECT_EQ(QDir(QFileInfo(f.suite.filePath()).absolutePath()).entryList(QDir::Files).size(), 1);
    f.suite.set("c", 3);
    f.suite.synchronize();  // at once
    EXPECT_TRUE(f.fileText().contains("\"c\": 3"));
}

TEST(UserDefaults, AtomicUpdateFromSeveralThreads)
{
    testApp();
    Fixture f("test.threads");
    constexpr int threads = 8, increments = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < increments; ++i)
                f.suite.update("counter", [](const QVariant& current) { return QVariant(current.toLongLong() + 1); });
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(f.suite.integerForKey("counter"), threads * increments);
    f.suite.synchronize();
    f.suite.reload();
    EXPECT_EQ(f.suite.integerForKey("counter"), threads * increments);
}

TEST(UserDefaults, CorruptFileIsMovedAsideNotOverwritten)
{
    testApp();
    Fixture f("test.corrupt");
    QDir().mkpath(QFileInfo(f.suite.filePath()).absolutePath());
    {
        QFile file(f.suite.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"half\": tr");
    }
    f.virt.scheduler.setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    f.suite.reload();
    EXPECT_TRUE(f.suite.keys().isEmpty());
    const QString aside = f.suite.filePath() + QStringLiteral(".20260304-050607.corrupt");
    ASSERT_TRUE(QFile::exists(aside));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"half\": tr"));
    f.suite.set("fresh", true);
    f.suite.synchronize();
    f.suite.reload();
    EXPECT_TRUE(f.suite.boolForKey("fresh"));

    // A value it cannot read is kept in the file as it was.
    {
        QFile file(f.suite.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"ok": 1, "odd": {"$data": "***"}})");
    }
    f.suite.reload();
    EXPECT_EQ(f.suite.keys(), QStringList{"ok"});
    f.suite.set("ok", 2);
    f.suite.synchronize();
    EXPECT_TRUE(f.fileText().contains("\"$data\": \"***\""));
}

TEST(UserDefaults, SuitesAreSeparateFiles)
{
    testApp();
    TemporaryHome home;
    UserDefaults::reloadAll();
    UserDefaults& a = UserDefaults::suite("test.one");
    UserDefaults& b = UserDefaults::suite("test/two");
    EXPECT_EQ(&a, &UserDefaults::suite("test.one"));
    a.set("k", 1);
    EXPECT_FALSE(b.hasStoredValue("k"));
    EXPECT_EQ(QFileInfo(b.filePath()).fileName(), QStringLiteral("test%2Ftwo.json"));  // never a path separator
    EXPECT_EQ(UserDefaults::standard().suiteName(), QStringLiteral("cn.corvane.quivyx"));
    a.synchronize();
    b.remove("k");
}
