#include "FilesTestSupport.h"

#include "files/FolderBookmark.h"
#include "foundation/Uuid.h"

#include <QFile>
#include <qcoro/qcorotimer.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {
SandboxAuthorizedLocation location(const QString& path, const QByteArray& data = {})
{
    return {Uuid::make(), path, data.isEmpty() ? FolderBookmark::create(path) : data};
}

// Runs work on another thread and says whether it finished. It is given far longer than it
// needs: not finishing means it waits for a lock the calling thread holds. Everything it uses is
// its own, as it may outlive the test then.
bool finishesOnAnotherThread(std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}
}  // namespace

TEST_F(SandboxTest, NormalizedPathsAndCoverage)
{
    EXPECT_EQ(SandboxFileAccessManager::normalizedPath(QStringLiteral("/Users/a/")), QStringLiteral("/Users/a"));
    EXPECT_EQ(SandboxFileAccessManager::normalizedPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(SandboxFileAccessManager::normalizedPath(QStringLiteral("/Users/a/b/../c/./")),
              QStringLiteral("/Users/a/c"));
    const QByteArray any = FolderBookmark::create(root);
    const SandboxAuthorizedLocation a{Uuid::make(), QStringLiteral("/Users/a/"), any},
        slash{Uuid::make(), QStringLiteral("/"), any}, upper{Uuid::make(), QStringLiteral("/Users/A"), any},
        ab{Uuid::make(), QStringLiteral("/Users/a/b"), any}, same{Uuid::make(), QStringLiteral("/Users/c/b"), any};
    setSandboxAuthorizedLocations({slash, a, upper, ab, same});
    struct Case {
        const char* path;
        QList<QString> ids;
    } cases[] = {
        {"/Users/a", {a.id, slash.id}}, {"/Users/a/b/c", {ab.id, a.id, slash.id}},
        {"/Users/ab", {slash.id}},      {"/Users/c/b/x", {same.id, slash.id}},
        {"/etc", {slash.id}},
    };
    for (const auto& c : cases) {
        QList<QString> ids;
        for (const auto& l : manager.coveringLocations(url(QLatin1String(c.path)))) ids << l.id;
        EXPECT_EQ(ids, c.ids) << c.path;
    }
}

TEST_F(SandboxTest, StoredFormIsStrictAndAnUndecodableValueIsKeptAside)
{
    const auto l = location(mk(QStringLiteral("a")));
    setSandboxAuthorizedLocations({l});
    const QByteArray stored = UserDefaults::standard().dataForKey(SandboxFileAccessManager::storageKey);
    EXPECT_TRUE(stored.startsWith("[{\"id\":\"" + l.id.toUtf8() + "\",\"displayPath\":"));
    EXPECT_EQ(sandboxAuthorizedLocations(), QList<SandboxAuthorizedLocation>{l});
    EXPECT_EQ(notifications, 1);
    // One entry missing a key fails the whole document; the next write keeps the old value aside.
    const QByteArray broken = "[{\"id\":\"" + l.id.toUtf8() + "\",\"displayPath\":\"/x\"}]";
    UserDefaults::standard().set(SandboxFileAccessManager::storageKey, broken);
    EXPECT_TRUE(sandboxAuthorizedLocations().isEmpty());
    manager.removeAuthorizedLocation(Uuid::make());  // rewrites and posts even when nothing goes
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(UserDefaults::standard().dataForKey(SandboxFileAccessManager::undecodableBackupKey), broken);
    EXPECT_EQ(UserDefaults::standard().dataForKey(SandboxFileAccessManager::storageKey), QByteArray("[]"));
}

TEST_F(SandboxTest, ResolvingDropsDeadGrantsAndFallsBackToTheParent)
{
    const QString a = mk(QStringLiteral("a")), ab = mk(QStringLiteral("a/b"));
    const auto outer = location(a), inner = location(ab);
    setSandboxAuthorizedLocations({outer, inner});
    const QUrl file = url(ab + QStringLiteral("/c/file.txt"));
    EXPECT_EQ(manager.resolveAuthorizedLocation(file)->id, inner.id);
    // The inner folder is replaced by a new folder at the same path: its grant no longer resolves.
    QDir(ab).removeRecursively();
    mk(QStringLiteral("a/b"));
    EXPECT_EQ(manager.resolveAuthorizedLocation(file)->id, outer.id);
    EXPECT_EQ(sandboxAuthorizedLocations(), QList<SandboxAuthorizedLocation>{outer});
    // An empty list: nothing, and no access.
    setSandboxAuthorizedLocations({});
    EXPECT_FALSE(manager.resolveAuthorizedLocation(file));
    EXPECT_FALSE(manager.hasAuthorizedAccess(file));
}

TEST_F(SandboxTest, AccessThatDoesNotStartDropsTheGrant)
{
    const QString a = mk(QStringLiteral("a"));
    const auto l = location(a);
    setSandboxAuthorizedLocations({l});
    SandboxFileAccessManager::setAccessCheckForTesting([](const QString&) { return false; });
    EXPECT_FALSE(manager.resolveAuthorizedLocation(url(a)));
    EXPECT_TRUE(sandboxAuthorizedLocations().isEmpty());
}

TEST_F(SandboxTest, StaleBookmarksAreRefreshedAndTheFoundRecordReturned)
{
    const QString a = mk(QStringLiteral("a"));
    auto bookmark = *FolderBookmark::decode(FolderBookmark::create(a));
    bookmark.version = 0;  // an older record
    const SandboxAuthorizedLocation stale{Uuid::make(), a, bookmark.encode()};
    setSandboxAuthorizedLocations({stale});
    const auto found = manager.resolveAuthorizedLocation(url(a + QStringLiteral("/f")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bookmarkData, stale.bookmarkData);  // as found
    const auto stored = sandboxAuthorizedLocations();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, stale.id);
    EXPECT_NE(stored[0].bookmarkData, stale.bookmarkData);
    EXPECT_EQ(FolderBookmark::decode(stored[0].bookmarkData)->version, FolderBookmark::currentVersion);
}

TEST_F(SandboxTest, ScopeCheckFollowsSymbolicLinks)
{
    const QString granted = mk(QStringLiteral("granted")), outside = mk(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, granted + QStringLiteral("/escape")));
    setSandboxAuthorizedLocations({location(granted)});
    EXPECT_TRUE(manager.resolveAuthorizedLocation(url(granted + QStringLiteral("/inside.txt"))));
    // Textually inside, really outside: not covered, and the grant stays.
    EXPECT_FALSE(manager.resolveAuthorizedLocation(url(granted + QStringLiteral("/escape/secret.txt"))));
    EXPECT_EQ(sandboxAuthorizedLocations().size(), 1);
}

TEST_F(SandboxTest, AuthorizingFoldersKeepsTheListFlat)
{
    const QString a = mk(QStringLiteral("a")), ab = mk(QStringLiteral("a/b")), aab = mk(QStringLiteral("ab"));
    const auto inner = manager.authorizeLocation(url(ab));
    const auto sibling = manager.authorizeLocation(url(aab));
    const auto outer = manager.authorizeLocation(url(a + QStringLiteral("/")));
    auto stored = sandboxAuthorizedLocations();
    ASSERT_EQ(stored.size(), 2);  // a/b dropped, ab kept, a appended
    EXPECT_EQ(stored[0].id, sibling.id);
    EXPECT_EQ(stored[1].id, outer.id);
    EXPECT_NE(outer.id, inner.id);
    // A subfolder of a usable grant: the grant itself comes back and nothing is stored.
    const int before = notifications;
    EXPECT_EQ(manager.authorizeLocation(url(ab)).id, outer.id);
    EXPECT_EQ(notifications, before);
    // Again the same folder: same id, same place, new bookmark.
    const auto again = manager.authorizeLocation(url(a));
    EXPECT_EQ(again.id, outer.id);
    EXPECT_EQ(sandboxAuthorizedLocations()[1].id, outer.id);
    // A folder that does not exist cannot be granted; the list stays.
    EXPECT_THROW(manager.authorizeLocation(url(root + QStringLiteral("/missing"))), QuivyxError);
    EXPECT_EQ(sandboxAuthorizedLocations().size(), 2);
}

TEST_F(SandboxTest, PluginGrantsServeOnlyThePluginThatAsked)
{
    const QString a = mk(QStringLiteral("a")), b = mk(QStringLiteral("b")), ab = mk(QStringLiteral("a/b"));
    const QString one = QStringLiteral("com.example.one"), two = QStringLiteral("com.example.two");
    const auto asked = manager.authorizeLocation(url(a), one);
    EXPECT_EQ(asked.requestingPluginIdentifier, one);
    const QUrl inA = url(a + QStringLiteral("/f.txt"));
    EXPECT_TRUE(manager.hasAuthorizedAccess(inA, one));
    EXPECT_FALSE(manager.hasAuthorizedAccess(inA, two));
    // The second plug-in asks for a folder inside the first one's grant: a grant of its own.
    const auto second = manager.authorizeLocation(url(ab), two);
    EXPECT_NE(second.id, asked.id);
    EXPECT_EQ(second.requestingPluginIdentifier, two);
    EXPECT_EQ(sandboxAuthorizedLocations().size(), 2);
    // The user's grant of the same folder is a record of its own and serves every plug-in.
    const auto user = manager.authorizeLocation(url(b));
    EXPECT_FALSE(user.requestingPluginIdentifier);
    EXPECT_TRUE(manager.hasAuthorizedAccess(url(b + QStringLiteral("/g")), two));
    const auto userA = manager.authorizeLocation(url(a));
    EXPECT_NE(userA.id, asked.id);
    EXPECT_FALSE(userA.requestingPluginIdentifier);
    EXPECT_TRUE(manager.hasAuthorizedAccess(inA, two));
    // A plug-in asking for what the user already granted gets the user's grant back.
    EXPECT_EQ(manager.authorizeLocation(url(b), one).id, user.id);

    // A plug-in may be granted one file (the user grants folders): the file alone is covered,
    // and a new file put at its path is not.
    const QString c = mk(QStringLiteral("c")), chosen = c + QStringLiteral("/chosen.txt");
    QFile(chosen).open(QIODevice::WriteOnly);
    QFile(c + QStringLiteral("/other.txt")).open(QIODevice::WriteOnly);
    EXPECT_THROW(manager.authorizeLocation(url(chosen)), QuivyxError);
    manager.authorizeLocation(url(chosen), one);
    EXPECT_TRUE(manager.hasAuthorizedAccess(url(chosen), one));
    EXPECT_FALSE(manager.hasAuthorizedAccess(url(c + QStringLiteral("/other.txt")), one));
    EXPECT_FALSE(manager.hasAuthorizedAccess(url(chosen), two));
    QFile::remove(chosen);
    QFile(chosen).open(QIODevice::WriteOnly);
    EXPECT_FALSE(manager.hasAuthorizedAccess(url(chosen), one));

    // Stored: the asking plug-in beside the record; a list stored without it still reads.
    const QByteArray stored = UserDefaults::standard().dataForKey(SandboxFileAccessManager::storageKey);
    EXPECT_TRUE(stored.contains("\"pluginIdentifier\":\"com.example.one\""));
    const QByteArray older = "[{\"id\":\"" + user.id.toUtf8() + "\",\"displayPath\":\"" + b.toUtf8() +
                             "\",\"bookmarkData\":\"" + user.bookmarkData.toBase64() + "\"}]";
    UserDefaults::standard().set(SandboxFileAccessManager::storageKey, older);
    EXPECT_EQ(sandboxAuthorizedLocations(), QList<SandboxAuthorizedLocation>{user});
    const QByteArray wrongType = "[{\"id\":\"" + user.id.toUtf8() + "\",\"displayPath\":\"" + b.toUtf8() +
                                 "\",\"bookmarkData\":\"\",\"pluginIdentifier\":7}]";
    UserDefaults::standard().set(SandboxFileAccessManager::storageKey, wrongType);
    EXPECT_TRUE(sandboxAuthorizedLocations().isEmpty());
}

TEST_F(SandboxTest, SavingReplacesByPathOrIdElseAppends)
{
    const QString a = mk(QStringLiteral("a")), b = mk(QStringLiteral("b"));
    const auto la = location(a);
    setSandboxAuthorizedLocations({la});
    SandboxAuthorizedLocation byPath{Uuid::make(), a, la.bookmarkData};
    manager.saveAuthorizedLocation(byPath);
    EXPECT_EQ(sandboxAuthorizedLocations(), QList<SandboxAuthorizedLocation>{byPath});
    const auto lb = location(b);
    manager.saveAuthorizedLocation(lb);
    EXPECT_EQ(sandboxAuthorizedLocations().size(), 2);
    manager.removeAuthorizedLocation(byPath.id);
    EXPECT_EQ(sandboxAuthorizedLocations(), QList<SandboxAuthorizedLocation>{lb});
}

TEST_F(SandboxTest, LeasesAndRunsBalanceTheirAccess)
{
    const QString a = mk(QStringLiteral("a"));
    setSandboxAuthorizedLocations({location(a)});
    const QUrl folder = url(a);
    {
        auto lease = manager.beginAccess(url(a + QStringLiteral("/x/../f.txt")));
        EXPECT_EQ(lease->fileURL, url(a + QStringLiteral("/f.txt")));
        EXPECT_TRUE(lease->isAccessing);
        EXPECT_EQ(lease->scopedDirectoryURL, folder);
        EXPECT_EQ(SandboxFileAccessManager::activeAccessCount(folder), 1);
        auto copy = lease;
        lease.reset();
        EXPECT_EQ(SandboxFileAccessManager::activeAccessCount(folder), 1);
    }
    EXPECT_EQ(SandboxFileAccessManager::activeAccessCount(folder), 0);
    // Nested runs each hold their own access; the inner one stops first.
    QList<int> seen;
    const int result = manager.withSecurityScopedAccess(url(a + QStringLiteral("/one")), [&](const QUrl& u) {
        seen << SandboxFileAccessManager::activeAccessCount(folder);
        EXPECT_EQ(u, url(a + QStringLiteral("/one")));
        manager.withSecurityScopedAccess(url(a + QStringLiteral("/two")), [&](const QUrl&) {
            seen << SandboxFileAccessManager::activeAccessCount(folder);
            return 0;
        });
        seen << SandboxFileAccessManager::activeAccessCount(folder);
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seen, (QList<int>{1, 2, 1}));
    // A failing work has its access stopped before the error arrives.
    EXPECT_THROW(manager.withSecurityScopedAccess(url(a + QStringLiteral("/f")),
                                                  [&](const QUrl&) -> int { throw std::runtime_error("work failed"); }),
                 std::runtime_error);
    EXPECT_EQ(SandboxFileAccessManager::activeAccessCount(folder), 0);
}

TEST_F(SandboxTest, RunsOutsideAnyGrantAndRefusedAccess)
{
    const QString a = mk(QStringLiteral("a"));
    bool ran = false;
    manager.withSecurityScopedAccess(url(root + QStringLiteral("/elsewhere")), [&](const QUrl&) {
        ran = true;
        return 0;
    });
    EXPECT_TRUE(ran);
    auto lease = manager.beginAccess(url(root + QStringLiteral("/elsewhere")));
    EXPECT_FALSE(lease->isAccessing);
    EXPECT_FALSE(lease->scopedDirectoryURL);
    setSandboxAuthorizedLocations({location(a)});
    // The check passes once during the lookup, then refuses: the run's own start fails.
    int calls = 0;
    SandboxFileAccessManager::setAccessCheckForTesting([&](const QString&) { return ++calls == 1; });
    ran = false;
    try {
        manager.withSecurityScopedAccess(url(a + QStringLiteral("/f")), [&](const QUrl&) {
            ran = true;
            return 0;
        });
        FAIL() << "no error";
    } catch (const QuivyxError& e) {
        EXPECT_EQ(e.domain, QStringLiteral("com.Quivyx.SandboxFileAccess"));
        EXPECT_EQ(e.code, 2);
        EXPECT_EQ(e.description, QStringLiteral("Failed to activate security-scoped access."));
    }
    EXPECT_FALSE(ran);
    SandboxFileAccessManager::setAccessCheckForTesting(nullptr);
    EXPECT_TRUE(manager.hasAccess(url(a)));                                // reachable
    EXPECT_FALSE(manager.hasAccess(url(root + QStringLiteral("/gone"))));  // neither reachable nor granted
}

TEST_F(SandboxTest, ConcurrentChangesDoNotOverwriteEachOther)
{
    QStringList folders;
    for (int i = 0; i < 16; ++i) folders << mk(QStringLiteral("f%1").arg(i));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 16; i += 4) manager.saveAuthorizedLocation(location(folders[i]));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(sandboxAuthorizedLocations().size(), 16);
}

TEST_F(SandboxTest, ObserversRunAfterTheListIsUnlocked)
{
    const auto a = location(mk(QStringLiteral("a"))), b = location(mk(QStringLiteral("b")));
    // An observer that has another thread change the list and waits for it.
    std::atomic<bool> first{true}, reentered{false};
    const auto token = NotificationCenter::defaultCenter().addObserver(
        SandboxFileAccessManager::didChangeNotification, [&, b](const Notification&) {
            if (first.exchange(false))
                reentered =
                    finishesOnAnotherThread([b] { SandboxFileAccessManager::shared().saveAuthorizedLocation(b); });
        });
    manager.saveAuthorizedLocation(a);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(reentered);
    EXPECT_EQ(sandboxAuthorizedLocations(), (QList<SandboxAuthorizedLocation>{a, b}));
}

TEST_F(SandboxTest, ResolvingHoldsNoLockWhileItAsksTheDisk)
{
    const QString a = mk(QStringLiteral("a"));
    const auto granted = location(a), other = location(mk(QStringLiteral("b")));
    setSandboxAuthorizedLocations({granted});
    // The disk check of the resolution stalls (a hung mount) until another thread has changed the list.
    std::atomic<bool> first{true}, otherChanged{false};
    SandboxFileAccessManager::setAccessCheckForTesting([&, other](const QString&) {
        if (first.exchange(false))
            otherChanged =
                finishesOnAnotherThread([other] { SandboxFileAccessManager::shared().saveAuthorizedLocation(other); });
        return true;
    });
    EXPECT_EQ(manager.resolveAuthorizedLocation(url(a + QStringLiteral("/f")))->id, granted.id);
    EXPECT_TRUE(otherChanged);
    EXPECT_EQ(sandboxAuthorizedLocations(), (QList<SandboxAuthorizedLocation>{granted, other}));
}

TEST_F(SandboxTest, AsyncRunKeepsAccessWhileTheWorkIsSuspended)
{
    const QString a = mk(QStringLiteral("a"));
    setSandboxAuthorizedLocations({location(a)});
    const QUrl folder = url(a);
    int during = -1;
    auto task =
        manager.withSecurityScopedAccessAsync<int>(url(a + QStringLiteral("/v.mov")), [&](QUrl) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            during = SandboxFileAccessManager::activeAccessCount(folder);
            co_return 3;
        });
    EXPECT_EQ(QCoro::waitFor(std::move(task)), 3);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(SandboxFileAccessManager::activeAccessCount(folder), 0);
}
