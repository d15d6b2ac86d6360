#include "ClipboardStoreFixture.h"

#include "platform/Platform.h"
#include "platform/fake/FakeUserNotifications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <functional>

// A history store whose notifications land in a fake notification service.
struct ClipboardDamageFixture : ClipboardStoreFixture {
    FakeUserNotifications notifications;
    ClipboardDamageFixture()
    {
        Platform services = Platform::current();
        services.notifications = &notifications;
        Platform::install(services);
    }
    ~ClipboardDamageFixture() override
    {
        store.reset();
        Platform services = Platform::current();
        services.notifications = nullptr;
        Platform::install(services);
    }

    // A closed history of 300 texts, everything copied back from the log into the file.
    void makeHistory()
    {
        auto& s = open();
        limit = 1000;
        for (int i = 0; i < 300; ++i)
            s.recordCapturedItem(textItem(QStringLiteral("history text %1 ").arg(i).repeated(20), 1000 + i));
        store.reset();
        ASSERT_FALSE(QFile::exists(databasePath() + QStringLiteral("-wal")));
    }
    QStringList keptFiles() const
    {
        return QDir(home.path()).entryList({QStringLiteral("history.damaged-*")}, QDir::Files);
    }
    // Runs what the store queued for the main thread (the notice).
    static void drainMainQueue() { QCoreApplication::processEvents(); }
};

namespace {

QByteArray damageReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each damage: the file is kept aside untouched, a new history starts and takes copies, and the
// user is told once with the kept file's name.
TEST_F(ClipboardDamageFixture, ADamagedFileIsKeptAsideAndANewHistoryStarts)
{
    struct Case {
        const char* name;
        std::function<void(QFile&)> damage;
    };
    const Case cases[] = {
        {"garbage",
         [](QFile& file) {
             QByteArray noise(256 * 1024, '\0');
             QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
             file.resize(0);
             file.write(noise);
         }},
        // The header stays valid; pages in the middle of the table are overwritten.
        {"overwritten pages",
         [](QFile& file) {
             file.seek(4096 * 3);
             file.write(QByteArray(4096 * 4, '\xA5'));
         }},
        {"truncated", [](QFile& file) { file.resize(file.size() / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifications.removeDelivered(QStringLiteral("cn.corvane.quivyx.clipboardHistoryDamaged"));
        for (const QString& kept : keptFiles()) QFile::remove(home.filePath(kept));
        QFile::remove(databasePath());
        makeHistory();
        {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            c.damage(file);
        }
        const QByteArray damaged = damageReadAll(databasePath());

        auto& s = open();
        ASSERT_TRUE(s.hasDatabase());
        EXPECT_TRUE(all().isEmpty());
        s.recordCapturedItem(textItem(QStringLiteral("after the damage"), 5000));
        EXPECT_EQ(previews(), QStringList{QStringLiteral("after the damage")});

        const QStringList kept = keptFiles();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept[0].endsWith(QStringLiteral(".sqlite3"))) << kept[0].toStdString();
        EXPECT_EQ(damageReadAll(home.filePath(kept[0])), damaged);

        drainMainQueue();
        ASSERT_EQ(notifications.delivered().size(), 1);
        EXPECT_TRUE(notifications.delivered()[0].body.contains(home.filePath(kept[0])))
            << notifications.delivered()[0].body.toStdString();

        // The new history opens as it is: nothing more is moved, nobody is told again.
        notifications.removeDelivered(QStringLiteral("cn.corvane.quivyx.clipboardHistoryDamaged"));
        open();
        drainMainQueue();
        EXPECT_EQ(previews(), QStringList{QStringLiteral("after the damage")});
        EXPECT_EQ(keptFiles(), kept);
        EXPECT_TRUE(notifications.delivered().isEmpty());
        store.reset();
    }
}

// A file that cannot be opened or is held by someone else is not damaged: nothing moves and
// nobody is told.
TEST_F(ClipboardDamageFixture, BusyUnopenableOrLockedKeyringIsNotDamage)
{
    // A folder where the file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir().mkpath(databasePath()));
    EXPECT_FALSE(open().hasDatabase());
    EXPECT_TRUE(QFileInfo(databasePath()).isDir());
    ASSERT_TRUE(QDir(databasePath()).removeRecursively());

    // Another connection holds the file's write lock past the wait.
    makeHistory();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(open().hasDatabase());
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    store.reset();

    // A locked keyring: the history stays where it is and reads nothing it cannot open.
    installed.keychain.setFailure(KeychainStatus::interactionNotAllowed);
    EXPECT_TRUE(open().hasDatabase());
    store->recordCapturedItem(textItem(QStringLiteral("while locked"), 9000));
    installed.keychain.setFailure(KeychainStatus::success);
    EXPECT_EQ(all().size(), 300);

    drainMainQueue();
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_TRUE(notifications.delivered().isEmpty());
}
